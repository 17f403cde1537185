// The engine without its resources in reach: each test points the application at a folder of its
// own and leaves the working folder for an empty one, so that nothing is found by accident.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "ocr/ocr_engine.hpp"
#include "ocr_test_support.hpp"

namespace mervane::ocr {
namespace {

namespace fs = std::filesystem;

class OcrResources : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("mervane-ocr-resources-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "app" / "resources" / "paddleocr");
    fs::create_directories(root_ / "cwd");
    previous_cwd_ = fs::current_path();
    fs::current_path(root_ / "cwd");
    resources_.resource_folder = [this]() -> std::expected<fs::path, std::string> {
      return root_ / "app";
    };
  }
  void TearDown() override {
    fs::current_path(previous_cwd_);
    fs::remove_all(root_);
  }
  // Links one shipped resource file into the application's folder.
  void provide(const char* name) {
    const fs::path shipped = fs::path(MERVANE_BINARY_DIR) / "resources" / "paddleocr" / name;
    fs::create_symlink(shipped, root_ / "app" / "resources" / "paddleocr" / name);
  }

  fs::path root_;
  fs::path previous_cwd_;
  Resources resources_;
};

TEST_F(OcrResources, AMissingClassifierStopsBeforeAnythingElse) {
  provide(kRecogniserModel);
  provide(kDictionaryFile);
  EXPECT_FALSE(check_ocr_models(resources_));
  EXPECT_EQ(ocr_recognize(resources_, "").error(),
            "リソースが見つかりません: ch_ppocr_mobile_v2.0_cls_infer.onnx");
}

TEST_F(OcrResources, AMissingRecogniserIsNamed) {
  provide(kClassifierModel);
  provide(kDictionaryFile);
  EXPECT_FALSE(check_ocr_models(resources_));
  EXPECT_EQ(ocr_recognize(resources_, "").error(),
            "リソースが見つかりません: ch_PP-OCRv4_rec_infer.onnx");
}

TEST_F(OcrResources, AMissingDictionaryFailsEveryCallWhileTheModelsAreReported) {
  provide(kClassifierModel);
  provide(kRecogniserModel);
  EXPECT_TRUE(check_ocr_models(resources_));
  const auto image = testing::fixture_base64("ab_1234.png");
  for (int call = 0; call < 2; ++call) {
    EXPECT_EQ(ocr_recognize(resources_, image).error(),
              "リソースが見つかりません: ppocr_keys_v1.txt");
  }
}

TEST_F(OcrResources, AModelThatDoesNotLoadGivesTheLoadError) {
  // The engine keeps a session it loaded for the rest of the process, and an earlier test of this
  // program may have loaded one: the load is tried in a process that starts this program afresh
  // with this test alone.
  if (std::getenv("MERVANE_OCR_FRESH_PROCESS") == nullptr) {
    const std::string filter = "--gtest_filter=OcrResources.AModelThatDoesNotLoadGivesTheLoadError";
    const std::string command = "MERVANE_OCR_FRESH_PROCESS=1 /proc/" + std::to_string(::getpid()) +
                                "/exe '" + filter + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << "the load error was not given";
    return;
  }
  std::FILE* f =
      std::fopen((root_ / "app" / "resources" / "paddleocr" / kClassifierModel).c_str(), "w");
  std::fputs("not a model", f);
  std::fclose(f);
  auto result = ocr_recognize(resources_, "");
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().starts_with("CLS Loadエラー: ")) << result.error();
}

TEST_F(OcrResources, TheWorkingFolderIsTheFallback) {
  resources_.resource_folder = []() -> std::expected<fs::path, std::string> {
    return std::unexpected(std::string("unknown"));
  };
  fs::create_directories("resources/paddleocr");
  std::FILE* f = std::fopen("resources/paddleocr/ppocr_keys_v1.txt", "w");
  std::fclose(f);
  EXPECT_EQ(find_paddleocr_file(resources_, kDictionaryFile).value(),
            fs::path("resources") / "paddleocr" / "ppocr_keys_v1.txt");
  EXPECT_EQ(find_paddleocr_file(resources_, kClassifierModel).error(),
            "リソースが見つかりません: ch_ppocr_mobile_v2.0_cls_infer.onnx");
}

TEST_F(OcrResources, AnEmptyDictionaryIsReported) {
  provide(kClassifierModel);
  provide(kRecogniserModel);
  std::FILE* f =
      std::fopen((root_ / "app" / "resources" / "paddleocr" / kDictionaryFile).c_str(), "w");
  std::fputs("\r\n\n", f);
  std::fclose(f);
  EXPECT_EQ(ocr_recognize(resources_, "").error(), "辞書が空です");
}

}  // namespace
}  // namespace mervane::ocr
