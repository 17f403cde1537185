#include "crash/envelope.hpp"

#include <gtest/gtest.h>

#include <csignal>

namespace mervane::crash {
namespace {

TEST(Envelope, EventAndBinaryAttachmentAreFramedByTheirLengths) {
  const nlohmann::json event = {{"event_id", "0123456789abcdef0123456789abcdef"},
                                {"message", "a\nb"}};
  const std::vector<std::uint8_t> dump = {'M', 'D', 'M', 'P', '\n', 0, 0xff, '\n'};
  const Attachment attachment{"minidump.dmp", "event.minidump", dump};
  const std::string envelope = event_envelope(event, "https://k@host/1", {&attachment, 1});

  std::size_t at = envelope.find('\n');
  auto header = nlohmann::json::parse(envelope.substr(0, at));
  EXPECT_EQ(header["event_id"], "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(header["dsn"], "https://k@host/1");

  auto next_line = [&] {
    std::size_t start = at + 1;
    at = envelope.find('\n', start);
    return nlohmann::json::parse(envelope.substr(start, at - start));
  };
  auto event_header = next_line();
  EXPECT_EQ(event_header["type"], "event");
  std::size_t length = event_header["length"];
  EXPECT_EQ(nlohmann::json::parse(envelope.substr(at + 1, length)), event);
  at += 1 + length;  // now on the payload's closing line break

  auto attachment_header = next_line();
  EXPECT_EQ(attachment_header["type"], "attachment");
  EXPECT_EQ(attachment_header["filename"], "minidump.dmp");
  EXPECT_EQ(attachment_header["attachment_type"], "event.minidump");
  ASSERT_EQ(attachment_header["length"], dump.size());
  EXPECT_EQ(envelope.substr(at + 1), std::string(dump.begin(), dump.end()) + "\n");
}

TEST(Envelope, WithoutDestinationTheHeaderHasNoDsn) {
  auto envelope = event_envelope({{"event_id", "x"}}, "");
  EXPECT_FALSE(nlohmann::json::parse(envelope.substr(0, envelope.find('\n'))).contains("dsn"));
}

TEST(Envelope, CrashEventKeepsTheLatestHundredBreadcrumbs) {
  CrashFacts facts;
  facts.event_id = "e";
  facts.release = "mervane@0.4.0";
  facts.signal = SIGSEGV;
  facts.fault_address = 0x10;
  for (int i = 0; i < 150; ++i) facts.breadcrumbs.push_back({{"message", std::to_string(i)}});
  const auto event = crash_event(facts);
  EXPECT_EQ(event["release"], "mervane@0.4.0");
  EXPECT_EQ(event["platform"], "native");
  EXPECT_EQ(event["level"], "fatal");
  EXPECT_EQ(event["exception"]["values"][0]["type"], "SIGSEGV");
  EXPECT_EQ(event["exception"]["values"][0]["value"], "Fatal signal SIGSEGV at address 0x10");
  const auto& crumbs = event["breadcrumbs"]["values"];
  ASSERT_EQ(crumbs.size(), max_breadcrumbs);
  EXPECT_EQ(crumbs.front()["message"], "50");
  EXPECT_EQ(crumbs.back()["message"], "149");
  facts.fault_address.reset();
  EXPECT_EQ(crash_event(facts)["exception"]["values"][0]["value"], "Fatal signal SIGSEGV");
}

TEST(Envelope, PageEnvelopesMustOpenWithAJsonHeader) {
  EXPECT_TRUE(check_envelope("{\"event_id\":\"x\"}\n{\"type\":\"event\"}\n{}\n"));
  EXPECT_TRUE(check_envelope("{}"));
  EXPECT_FALSE(check_envelope(""));
  EXPECT_FALSE(check_envelope("[1]\n{}"));
  EXPECT_FALSE(check_envelope("garbage\n{}"));
}

}  // namespace
}  // namespace mervane::crash
