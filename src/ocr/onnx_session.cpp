/*
 * Wraps the C interface of ONNX Runtime in owning C++ objects and turns its status pointers into
 * error texts. Loading sets up the process-wide environment if needed, then the options, the
 * session and the list of output names. A caller makes an Input, passes it to run, and reads the
 * resulting Outputs through first_as_floats. A null status means success; a non-null one belongs
 * to whoever receives it and has to be released, either by take_error or directly.
 */
#include "ocr/onnx_session.hpp"

#include <onnxruntime_c_api.h>

#include <utility>

#include "ocr/once_cell.hpp"

namespace mervane::ocr {
namespace {

// The API table is asked for by a fixed version so that a newer header or runtime changes nothing.
constexpr std::uint32_t kApiVersion = 23;

// Null when the runtime does not offer the requested version. load and make_input check for that
// before using the table, and a session, input or output exists only after such a check.
const OrtApi* api() {
  static const OrtApi* const table = OrtGetApiBase()->GetApi(kApiVersion);
  return table;
}

// Takes the text of a failed call and releases its status.
std::string take_error(OrtStatus* status) {
  // The message memory belongs to the status, so the text is copied before the status is released.
  std::string text = api()->GetErrorMessage(status);
  api()->ReleaseStatus(status);
  return text;
}

struct Environment {
  OrtEnv* env;
};

OnceCell<Environment> environment;

// The one runtime environment of the process, made when the first session is built.
std::expected<OrtEnv*, std::string> shared_environment() {
  if (Environment* stored = environment.get()) return stored->env;
  OrtEnv* env = nullptr;
  if (OrtStatus* status = api()->CreateEnv(ORT_LOGGING_LEVEL_WARNING, "mervane", &env)) {
    return std::unexpected(take_error(status));
  }
  auto candidate = std::unique_ptr<Environment>(new Environment{env});
  Environment* kept = environment.set(std::move(candidate));
  // Another thread may have stored its environment between the get and the set. The surplus handle
  // is released only when it differs from the kept one, since releasing the kept handle would take
  // it from sessions that use it.
  if (kept->env != env) api()->ReleaseEnv(env);
  return kept->env;
}

struct OptionsDeleter {
  void operator()(OrtSessionOptions* options) const { api()->ReleaseSessionOptions(options); }
};

}  // namespace

std::expected<std::unique_ptr<OnnxSession>, OnnxSession::LoadError> OnnxSession::load(
    const std::filesystem::path& model) {
  using Stage = LoadError::Stage;
  // Checked first because the later calls, even the one that reads an error text, go through this
  // table.
  if (api() == nullptr) {
    return std::unexpected(
        LoadError{Stage::options, "the ONNX Runtime library does not offer API version 23"});
  }
  auto env = shared_environment();
  if (!env) return std::unexpected(LoadError{Stage::options, env.error()});

  OrtSessionOptions* raw_options = nullptr;
  if (OrtStatus* status = api()->CreateSessionOptions(&raw_options)) {
    return std::unexpected(LoadError{Stage::options, take_error(status)});
  }
  std::unique_ptr<OrtSessionOptions, OptionsDeleter> options(raw_options);
  // A run stays on its caller's thread: the engine runs several sessions of a model side by side
  // on the worker pool, and a session's own pool of one thread per core would pile threads up on
  // the same cores (the models are small, so a run gains little from more threads anyway).
  OrtStatus* threads = api()->SetIntraOpNumThreads(options.get(), 1);
  if (threads == nullptr) threads = api()->SetInterOpNumThreads(options.get(), 1);
  if (threads != nullptr) return std::unexpected(LoadError{Stage::options, take_error(threads)});
  // Without an NPU the policy falls back to the CPU; a runtime that rejects it keeps its default.
  if (OrtStatus* status = api()->SessionOptionsSetEpSelectionPolicy(
          options.get(), OrtExecutionProviderDevicePolicy_MAX_EFFICIENCY)) {
    api()->ReleaseStatus(status);
  }

  OrtSession* session = nullptr;
  // path::c_str gives the platform's native character type, which is what the runtime expects for
  // a model path: wide on Windows, char elsewhere.
  if (OrtStatus* status = api()->CreateSession(*env, model.c_str(), options.get(), &session)) {
    return std::unexpected(LoadError{Stage::load, take_error(status)});
  }

  std::vector<std::string> names;
  OrtAllocator* allocator = nullptr;
  std::size_t count = 0;
  // From here on one status carries the first failure: later steps are skipped once it is set, so
  // the session is released in a single place.
  OrtStatus* status = api()->GetAllocatorWithDefaultOptions(&allocator);
  if (status == nullptr) status = api()->SessionGetOutputCount(session, &count);
  for (std::size_t i = 0; status == nullptr && i < count; ++i) {
    char* name = nullptr;
    status = api()->SessionGetOutputName(session, i, allocator, &name);
    if (status == nullptr) {
      names.emplace_back(name);
      // The runtime allocated the name with this allocator, so it goes back there after the copy.
      allocator->Free(allocator, name);
    }
  }
  if (status != nullptr) {
    // No OnnxSession owns the session yet, so its destructor cannot do this.
    api()->ReleaseSession(session);
    return std::unexpected(LoadError{Stage::load, take_error(status)});
  }
  return std::unique_ptr<OnnxSession>(new OnnxSession(session, std::move(names)));
}

OnnxSession::OnnxSession(OrtSession* session, std::vector<std::string> output_names)
    : session_(session), output_names_(std::move(output_names)) {}

OnnxSession::~OnnxSession() {
  api()->ReleaseSession(session_);
}

OnnxSession::Input::Input(std::vector<float> data, OrtValue* value)
    : data_(std::move(data)), value_(value) {}

// Moving a vector keeps its buffer, so the tensor still points at live memory.
OnnxSession::Input::Input(Input&& other) noexcept
    : data_(std::move(other.data_)), value_(std::exchange(other.value_, nullptr)) {}

OnnxSession::Input::~Input() {
  if (value_ != nullptr) api()->ReleaseValue(value_);
}

std::expected<OnnxSession::Input, std::string> OnnxSession::make_input(
    std::vector<float> data, std::span<const std::int64_t> shape) {
  if (api() == nullptr) {
    return std::unexpected(std::string("the ONNX Runtime library does not offer API version 23"));
  }
  OrtMemoryInfo* memory = nullptr;
  if (OrtStatus* status =
          api()->CreateCpuMemoryInfo(OrtArenaAllocator, OrtMemTypeDefault, &memory)) {
    return std::unexpected(take_error(status));
  }
  OrtValue* value = nullptr;
  // The tensor borrows the vector's buffer and does not copy it, which is why the vector moves
  // into the Input beside it. The length is in bytes: shape {2, 3} needs 6 floats, passed as 24.
  OrtStatus* status = api()->CreateTensorWithDataAsOrtValue(
      memory, data.data(), data.size() * sizeof(float), shape.data(), shape.size(),
      ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, &value);
  api()->ReleaseMemoryInfo(memory);
  if (status != nullptr) return std::unexpected(take_error(status));
  return Input(std::move(data), value);
}

OnnxSession::Outputs::Outputs(std::vector<OrtValue*> values) : values_(std::move(values)) {}

OnnxSession::Outputs::Outputs(Outputs&& other) noexcept : values_(std::move(other.values_)) {
  other.values_.clear();
}

OnnxSession::Outputs::~Outputs() {
  for (OrtValue* value : values_) {
    if (value != nullptr) api()->ReleaseValue(value);
  }
}

// The returned span points into memory held by the first output, so it must not be used after this
// Outputs is gone; the shape is a copy.
std::optional<OnnxSession::Outputs::FloatView> OnnxSession::Outputs::first_as_floats() const {
  if (values_.empty() || values_[0] == nullptr) return std::nullopt;
  OrtValue* value = values_[0];
  int is_tensor = 0;
  if (OrtStatus* status = api()->IsTensor(value, &is_tensor)) {
    api()->ReleaseStatus(status);
    return std::nullopt;
  }
  if (!is_tensor) return std::nullopt;
  OrtTensorTypeAndShapeInfo* info = nullptr;
  if (OrtStatus* status = api()->GetTensorTypeAndShape(value, &info)) {
    api()->ReleaseStatus(status);
    return std::nullopt;
  }
  ONNXTensorElementDataType type = ONNX_TENSOR_ELEMENT_DATA_TYPE_UNDEFINED;
  std::size_t dims = 0;
  std::size_t count = 0;
  OrtStatus* status = api()->GetTensorElementType(info, &type);
  if (status == nullptr) status = api()->GetDimensionsCount(info, &dims);
  FloatView view;
  view.shape.resize(dims);
  if (status == nullptr) status = api()->GetDimensions(info, view.shape.data(), dims);
  if (status == nullptr) status = api()->GetTensorShapeElementCount(info, &count);
  api()->ReleaseTensorTypeAndShapeInfo(info);
  if (status != nullptr) {
    api()->ReleaseStatus(status);
    return std::nullopt;
  }
  if (type != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT) return std::nullopt;
  void* data = nullptr;
  // An empty tensor, such as one of shape {1, 0}, gives an empty span without asking for its data.
  if (count > 0) {
    if (OrtStatus* data_status = api()->GetTensorMutableData(value, &data)) {
      api()->ReleaseStatus(data_status);
      return std::nullopt;
    }
  }
  view.data = std::span<const float>(static_cast<const float*>(data), data ? count : 0);
  return view;
}

std::expected<OnnxSession::Outputs, std::string> OnnxSession::run(const char* input_name,
                                                                  const Input& input) {
  std::vector<const char*> names;
  for (const auto& name : output_names_) names.push_back(name.c_str());
  // Null entries ask the runtime to allocate the outputs itself, and the caller then owns them.
  // They come back in the order of names, so index 0 is the model's first output.
  std::vector<OrtValue*> values(names.size(), nullptr);
  const OrtValue* inputs[] = {input.value_};
  if (OrtStatus* status = api()->Run(session_, nullptr, &input_name, inputs, 1, names.data(),
                                     names.size(), values.data())) {
    for (OrtValue* value : values) {
      if (value != nullptr) api()->ReleaseValue(value);
    }
    return std::unexpected(take_error(status));
  }
  return Outputs(std::move(values));
}

}  // namespace mervane::ocr
