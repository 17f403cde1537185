// The few things the OCR engine needs of ONNX Runtime: load a model into a session, wrap a float
// buffer as an input tensor, run the session with one named input fetching every output, and read
// an output as 32-bit floats. Errors are the runtime's own texts.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct OrtSession;
struct OrtValue;

namespace mervane::ocr {

// A model loaded for inference. Thread-compatible: a session runs for one caller at a time.
class OnnxSession {
 public:
  // Why a session could not be made; the stage decides the error's prefix.
  struct LoadError {
    enum class Stage { options, load } stage;
    std::string text;
  };

  // Creates session options with the runtime's defaults, one thread for a run, and the
  // MAX_EFFICIENCY device selection policy (a runtime that refuses the policy is used with its
  // default), then loads `model`.
  static std::expected<std::unique_ptr<OnnxSession>, LoadError> load(
      const std::filesystem::path& model);

  ~OnnxSession();
  OnnxSession(const OnnxSession&) = delete;
  OnnxSession& operator=(const OnnxSession&) = delete;

  // A float tensor over memory it owns; built before a session's lock is taken.
  class Input {
   public:
    ~Input();
    Input(Input&& other) noexcept;
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;
    Input& operator=(Input&&) = delete;

   private:
    friend class OnnxSession;
    Input(std::vector<float> data, OrtValue* value);
    std::vector<float> data_;
    OrtValue* value_;
  };

  static std::expected<Input, std::string> make_input(std::vector<float> data,
                                                      std::span<const std::int64_t> shape);

  // The outputs of one run, released with it.
  class Outputs {
   public:
    ~Outputs();
    Outputs(Outputs&& other) noexcept;
    Outputs(const Outputs&) = delete;
    Outputs& operator=(const Outputs&) = delete;
    Outputs& operator=(Outputs&&) = delete;

    // The first output as 32-bit floats with its shape, or none when it is not such a tensor.
    struct FloatView {
      std::span<const float> data;
      std::vector<std::int64_t> shape;
    };
    std::optional<FloatView> first_as_floats() const;

   private:
    friend class OnnxSession;
    explicit Outputs(std::vector<OrtValue*> values);
    std::vector<OrtValue*> values_;
  };

  // Runs the model with `input` bound to the input named `input_name`.
  std::expected<Outputs, std::string> run(const char* input_name, const Input& input);

 private:
  OnnxSession(OrtSession* session, std::vector<std::string> output_names);
  OrtSession* session_;
  std::vector<std::string> output_names_;
};

}  // namespace mervane::ocr
