// The extension behind the Python package `vortane`: one embedded stand-in host per process, the
// conversion of Python values to host values and back, and the call of a command through the
// host's call path, as the sarnel program makes it.
//
// Calls from several threads run one at a time (one lock); the GIL is released while a command
// runs, so other Python threads go on meanwhile.
#include <dlfcn.h>
#include <malloc.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <chrono>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "lang/internal.hpp"
#include "lang/reference.hpp"
#include "sarnel/host.hpp"
#include "vortane/runtime.h"

namespace py = pybind11;
using sarnel::Host;
using sarnel::Value;

namespace {

// The library's own settings, found in the loaded library by name: a library that lacks one
// leaves the matching feature out.
struct Runtime {
  void (*set_sink)(vortane_diagnostic_sink, void*) = nullptr;
  void (*set_progress)(vortane_progress_handler, void*) = nullptr;
  void (*seed)(unsigned) = nullptr;
  void (*seed_from_clock)() = nullptr;
  int (*seed_is_fixed)() = nullptr;
  void (*set_threads)(int) = nullptr;
  int (*threads)() = nullptr;
  double (*stack_needed)() = nullptr;
  void (*srand48)(int) = nullptr;  // the generator's own seeding, without fixing it
};

struct Engine {
  std::mutex lock;  // one command at a time
  std::unique_ptr<Host> host;
  Runtime rt;
  std::mutex lines_lock;             // engines may write from their worker threads
  std::vector<std::string> lines;    // engine diagnostics of the call in progress
  py::object interrupt;              // the exception a signal handler raised during the call
  std::chrono::steady_clock::time_point next_check{};
};

Engine& engine() {
  static Engine* e = new Engine;  // never destroyed: the host outlives every Python object
  return *e;
}

template <class F>
void find(Host& h, F& slot, const char* name) {
  slot = reinterpret_cast<F>(h.symbol(name));
}

void sink(void* ctx, int stream, const char* text) {
  auto& e = *static_cast<Engine*>(ctx);
  std::string t = text;
  while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
  std::lock_guard<std::mutex> guard(e.lines_lock);
  e.lines.push_back(std::move(t));
}

// The progress of the host's calls: runs the Python signal handlers now and then (Ctrl-C raises
// KeyboardInterrupt there); a handler that raised stops the command.
struct SignalCheck final : sarnel::Progress {
  Engine* engine = nullptr;
  bool report(double) override {
    Engine& e = *engine;
    const auto now = std::chrono::steady_clock::now();
    if (now < e.next_check) return true;
    e.next_check = now + std::chrono::milliseconds(20);
    py::gil_scoped_acquire gil;
    if (PyErr_CheckSignals() == 0) return true;
    py::error_already_set raised;
    e.interrupt = raised.value();
    return false;
  }
};

// The library finds the host's blocks and operations in the process's global scope, as it does
// in a host program; Python loads an extension (and libsarnel with it) into a scope of its own, so
// libsarnel is made global before the host loads the library.
void make_host_global() {
  Dl_info self{};
  if (dladdr(reinterpret_cast<void*>(&sarnel::take_console), &self) == 0 || self.dli_fname == nullptr)
    throw std::runtime_error("cannot find libsarnel");
  if (dlopen(self.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_GLOBAL) == nullptr)
    throw std::runtime_error(std::string("cannot make libsarnel global: ") + dlerror());
}

// The host, made at the first call as the sarnel program makes its own: a stack of 128 MiB that
// grows on demand up to the host's largest (pages cost memory only once a call touches them).
Host& the_host(Engine& e) {
  if (e.host) return *e.host;
  make_host_global();
  e.host = std::make_unique<Host>(std::size_t{1} << 24);
  e.host->grow_up_to(Host::kMaxStackWords);
  Runtime& rt = e.rt;
  find(*e.host, rt.set_sink, "vortane_set_diagnostic_sink");
  find(*e.host, rt.set_progress, "vortane_set_progress_handler");
  find(*e.host, rt.seed, "vortane_seed");
  find(*e.host, rt.seed_from_clock, "vortane_seed_from_clock");
  find(*e.host, rt.seed_is_fixed, "vortane_seed_is_fixed");
  find(*e.host, rt.set_threads, "vortane_set_threads");
  find(*e.host, rt.threads, "vortane_threads");
  find(*e.host, rt.stack_needed, "vortane_stack_needed");
  find(*e.host, rt.srand48, "srand48");
  if (rt.set_sink) rt.set_sink(&sink, &e);
  static SignalCheck check;
  check.engine = &e;
  sarnel::set_progress(&check);
  return *e.host;
}

// The host, for a caller that holds the lock (and has released the GIL: loading the library
// takes a while).
Host& host_locked(Engine& e) {
  try {
    return the_host(e);
  } catch (const std::exception& ex) {
    throw std::runtime_error(std::string("vortane: cannot start the host: ") + ex.what());
  }
}

[[noreturn]] void type_error(int index, const std::string& what) {
  throw py::type_error("argument " + std::to_string(index) + ": " + what);
}

// A numpy array of at most 2 dimensions as the host sees it: a[i, j] is row i, column j; a 1-D
// array is a row. Plain data only, so that it is read with the GIL released (the array itself is
// kept alive by the call's arguments).
struct ArrayView {
  const char* base = nullptr;
  py::ssize_t s0 = 0, s1 = 0;  // byte strides of rows and columns
  int rows = 0, cols = 0;
  char kind = 'f';
  int size = 8;
};

// Copies the view into column-major order at re (and im), converting each element to double.
template <class T>
void gather(const ArrayView& a, double* re, double* im) {
  const std::size_t rows = static_cast<std::size_t>(a.rows), n = rows * static_cast<std::size_t>(a.cols);
  if constexpr (std::is_same_v<T, double>) {
    // Already in column-major order: one copy.
    if (a.rows == 1 ? a.s1 == 8 : (a.s0 == 8 && (a.cols == 1 || a.s1 == 8 * a.rows))) {
      if (n) std::memcpy(re, a.base, n * sizeof(double));
      return;
    }
  }
  // Tiles of 64 x 64, so that a row-major array is read and written a cache line at a time.
  constexpr int kTile = 64;
  for (int j0 = 0; j0 < a.cols; j0 += kTile)
    for (int i0 = 0; i0 < a.rows; i0 += kTile) {
      const int j1 = std::min(a.cols, j0 + kTile), i1 = std::min(a.rows, i0 + kTile);
      for (int j = j0; j < j1; ++j)
        for (int i = i0; i < i1; ++i) {
          T x;
          std::memcpy(&x, a.base + i * a.s0 + j * a.s1, sizeof(T));
          const std::size_t k = static_cast<std::size_t>(i) + rows * static_cast<std::size_t>(j);
          if constexpr (std::is_same_v<T, std::complex<double>> || std::is_same_v<T, std::complex<float>>) {
            re[k] = static_cast<double>(x.real());
            im[k] = static_cast<double>(x.imag());
          } else {
            re[k] = static_cast<double>(x);
          }
        }
    }
}

using Gather = void (*)(const ArrayView&, double*, double*);

// The copy for an element type, or null for a type the host cannot hold.
Gather gather_for(char kind, int size) {
  switch (kind) {
    case 'c':
      return size == 16 ? &gather<std::complex<double>> : size == 8 ? &gather<std::complex<float>> : nullptr;
    case 'f':
      return size == 8 ? &gather<double> : size == 4 ? &gather<float>
             : size == static_cast<int>(sizeof(long double)) ? &gather<long double> : nullptr;
    case 'i':
      return size == 8 ? &gather<std::int64_t> : size == 4 ? &gather<std::int32_t>
             : size == 2 ? &gather<std::int16_t> : &gather<std::int8_t>;
    case 'u':
    case 'b':
      return size == 8 ? &gather<std::uint64_t> : size == 4 ? &gather<std::uint32_t>
             : size == 2 ? &gather<std::uint16_t> : &gather<std::uint8_t>;
    default:
      return nullptr;
  }
}

// A numpy array as a numeric input that is written straight onto the stack.
sarnel::NumericInput from_array(const py::array& a, int index) {
  if (a.ndim() > 2) type_error(index, "an array of " + std::to_string(a.ndim()) + " dimensions (at most 2)");
  const py::ssize_t r = a.ndim() == 2 ? a.shape(0) : 1;
  const py::ssize_t c = a.ndim() == 2 ? a.shape(1) : (a.ndim() == 1 ? a.shape(0) : 1);
  if (r > INT32_MAX || c > INT32_MAX || r * c > (py::ssize_t{1} << 40)) throw std::bad_alloc();
  ArrayView v;
  v.base = static_cast<const char*>(a.data());
  v.s0 = a.ndim() == 2 ? a.strides(0) : 0;
  v.s1 = a.ndim() == 2 ? a.strides(1) : (a.ndim() == 1 ? a.strides(0) : 0);
  v.rows = static_cast<int>(r);
  v.cols = static_cast<int>(c);
  v.kind = a.dtype().kind();
  v.size = static_cast<int>(a.dtype().itemsize());
  const Gather copy = gather_for(v.kind, v.size);
  if (!copy) type_error(index, "an array of dtype " + py::str(a.dtype()).cast<std::string>() + " (numbers only)");
  sarnel::NumericInput in;
  in.rows = v.rows;
  in.cols = v.cols;
  in.complex = v.kind == 'c';
  in.fill = [v, copy](double* re, double* im) { copy(v, re, im); };
  return in;
}

// The inputs of one call: host values for numbers and strings, numeric inputs for arrays (each
// copied once, onto the stack), and the arrays they read.
struct Inputs {
  std::vector<Value> values;
  std::vector<sarnel::NumericInput> arrays;
  std::vector<py::array> keep;
  std::vector<sarnel::Input> refs;

  explicit Inputs(std::size_t n) {
    values.reserve(n);
    arrays.reserve(n);
  }
  void add(Value v) {
    values.push_back(std::move(v));
    refs.emplace_back(&values.back());
  }
  void add(py::array a, int index) {
    arrays.push_back(from_array(a, index));
    keep.push_back(std::move(a));
    refs.emplace_back(&arrays.back());
  }
};

void add_input(Inputs& in, py::handle obj, int index) {
  if (py::isinstance<py::array>(obj)) return in.add(py::reinterpret_borrow<py::array>(obj), index);
  if (py::isinstance<py::str>(obj)) return in.add(Value::string(obj.cast<std::string>()));
  if (PyBool_Check(obj.ptr()) || PyLong_Check(obj.ptr()) || PyFloat_Check(obj.ptr())) {
    const double x = PyFloat_AsDouble(obj.ptr());
    if (x == -1.0 && PyErr_Occurred()) throw py::error_already_set();
    return in.add(Value::scalar(x));
  }
  if (PyComplex_Check(obj.ptr()))
    return in.add(Value::complex_matrix(1, 1, {PyComplex_RealAsDouble(obj.ptr())}, {PyComplex_ImagAsDouble(obj.ptr())}));
  if (obj.is_none()) type_error(index, "None is not a value");
  if (py::hasattr(obj, "__fspath__")) {
    py::object path = py::module_::import("os").attr("fsdecode")(obj);
    return in.add(Value::string(path.cast<std::string>()));
  }
  if (py::isinstance<py::bytes>(obj)) type_error(index, "bytes (give a str)");
  py::array a;
  try {
    a = py::module_::import("numpy").attr("asarray")(obj);
  } catch (py::error_already_set&) {
    type_error(index, "cannot make an array of a " + py::str(obj.get_type().attr("__name__")).cast<std::string>());
  }
  in.add(std::move(a), index);
}

// A vector of doubles handed to numpy without a copy: the array owns it.
py::array adopt(std::vector<double>&& data, std::vector<py::ssize_t> shape, std::vector<py::ssize_t> strides) {
  auto* owner = new std::vector<double>(std::move(data));
  py::capsule free_it(owner, [](void* p) { delete static_cast<std::vector<double>*>(p); });
  return py::array(py::dtype::of<double>(), std::move(shape), std::move(strides), owner->data(), free_it);
}

py::object to_python(Value&& v) {
  switch (v.kind) {
    case Value::Kind::String: {
      if (v.strings.size() == 1) return py::str(v.strings[0]);
      py::list out;
      for (auto& s : v.strings) out.append(py::str(s));
      return out;
    }
    case Value::Kind::List: {
      py::list out;
      for (auto& item : v.items) out.append(to_python(std::move(item)));
      return out;
    }
    case Value::Kind::Raw:
      return py::none();
    case Value::Kind::Numeric:
      break;
  }
  const py::ssize_t rows = v.rows, cols = v.cols;
  const bool vector = rows == 1 || cols == 1;
  if (v.complex) {
    if (rows == 1 && cols == 1) return py::cast(std::complex<double>(v.re[0], v.im[0]));
    py::array_t<std::complex<double>, py::array::f_style> out(
        vector ? std::vector<py::ssize_t>{rows * cols} : std::vector<py::ssize_t>{rows, cols});
    auto* p = out.mutable_data();
    for (std::size_t k = 0; k < v.re.size(); ++k) p[k] = {v.re[k], v.im[k]};
    return out;
  }
  if (rows == 1 && cols == 1) return py::float_(v.re[0]);
  if (vector) return adopt(std::move(v.re), {rows * cols}, {8});
  return adopt(std::move(v.re), {rows, cols}, {8, 8 * rows});
}

bool says(const std::vector<std::string>& errors, const char* text) {
  for (const auto& m : errors)
    if (m.find(text) != std::string::npos) return true;
  return false;
}

// The messages one a line (each without its own line end).
std::string joined(const std::vector<std::string>& a, const std::vector<std::string>& b = {}) {
  std::string out;
  for (const auto* list : {&a, &b})
    for (std::string m : *list) {
      while (!m.empty() && m.back() == '\n') m.pop_back();
      out += (out.empty() ? "" : "\n") + m;
    }
  return out;
}

PyObject* g_error = nullptr;

constexpr std::size_t kKeptStackBytes = std::size_t{256} << 20;

[[noreturn]] void raise(PyObject* type, const std::string& message) {
  PyErr_SetString(type, message.c_str());
  throw py::error_already_set();
}

// Runs command `number` on the arguments, asking for nout outputs. Returns the outputs and the
// engine lines written on the way; a failure raises vortane.Error with the command's messages
// and those lines, MemoryError when the stack cannot hold the call.
py::tuple call(int number, const py::tuple& args, int nout) {
  const char* name = Host::command_name(number);
  if (!name) throw py::value_error("vortane: no command number " + std::to_string(number));
  if (nout < 0) throw py::value_error(std::string(name) + ": nout must be at least 0");
  Inputs inputs(args.size());
  for (std::size_t k = 0; k < args.size(); ++k) add_input(inputs, args[k], static_cast<int>(k) + 1);

  Engine& e = engine();
  sarnel::Result r;
  std::vector<std::string> lines;
  std::string host_failure;
  bool full = false;
  double needed = 0;
  py::object interrupt;
  {
    py::gil_scoped_release nogil;
    std::lock_guard<std::mutex> held(e.lock);
    try {
      Host& h = host_locked(e);
      e.lines.clear();
      e.next_check = {};
      r = h.call_inputs(number, inputs.refs, nout);
      // A call that touched more of the stack than calls commonly do gives those pages back
      // (smaller ones keep theirs, so that the next call does not fault them in again).
      std::size_t touched = 0;
      for (const auto& in : inputs.refs) touched += std::visit([](const auto* v) { return sarnel::record_size(*v); }, in);
      for (const auto& v : r.outputs) touched += sarnel::record_size(v);
      if (touched > kKeptStackBytes) h.release_free_pages();
      // Refused for want of stack even after the host grew: the library says how much its
      // outputs needed, the host's hint what it holds.
      if (!r.ok()) {
        if (e.rt.stack_needed) needed = e.rt.stack_needed();
        full = needed > 0 || says(r.errors, "Sorry, No more Stack free");
      }
    } catch (const std::exception& ex) {
      host_failure = ex.what();
      full = host_failure.find("stack is full") != std::string::npos;
    }
    lines = std::move(e.lines);
    e.lines.clear();
    interrupt = std::move(e.interrupt);
    e.interrupt = py::object();
  }
  // A signal handler that raised during the call (Ctrl-C: KeyboardInterrupt) raises now, whether
  // the command stopped or had already finished.
  if (interrupt) {
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(interrupt.ptr())), interrupt.ptr());
    throw py::error_already_set();
  }
  if (full) {
    std::string message = joined(r.errors);
    if (!host_failure.empty()) {
      std::size_t bytes = 0;
      for (const auto& in : inputs.refs) bytes += std::visit([](const auto* v) { return sarnel::record_size(*v); }, in);
      message = std::string(name) + ": the inputs (" + std::to_string(bytes) +
                " bytes) do not fit the host's stack, which grows to at most " + std::to_string(Host::kMaxStackWords * 8) +
                " bytes";
    }
    if (!r.hint.empty()) message += "\n" + std::string(name) + ": " + r.hint;
    raise(PyExc_MemoryError, joined({message}, lines));
  }
  if (!host_failure.empty()) raise(g_error, std::string(name) + ": " + host_failure);
  if (!r.ok()) {
    // The host's console text of a failure ("ERROR IN INTERFACE ROUTINE") says no more than the
    // exception does. The host's findings ("sarnel: binom gave 1 of the 2 outputs asked for")
    // are said as the module's own.
    // A refused keyword is followed, on its own line, by the keywords that input accepts.
    std::vector<std::string> messages;
    for (auto& m : r.errors) {
      if (m.rfind("sarnel: ", 0) == 0) m = "vortane: " + m.substr(8);
      messages.push_back(m);
      std::string hint = sarnel::lang::reference::keyword_hint(name, m);
      if (!hint.empty()) messages.push_back(hint);
    }
    raise(g_error, joined(messages, lines));
  }
  if (!r.console.empty()) {
    std::string text = r.console;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    lines.push_back(text);
  }
  py::list outputs;
  for (auto& v : r.outputs) outputs.append(to_python(std::move(v)));
  return py::make_tuple(outputs, py::cast(lines));
}

// Writes a GIF file through the library's writer: pixels height x width colour indices (row 0 at
// the top), cmap ncolors x 3 (red, green, blue).
void write_gif(const std::string& path, const py::array& pixels_in, const py::array& cmap_in, const std::string& comment) {
  using Bytes = py::array_t<std::uint8_t, py::array::c_style | py::array::forcecast>;
  const Bytes pixels = Bytes::ensure(pixels_in), cmap = Bytes::ensure(cmap_in);
  if (!pixels || pixels.ndim() != 2) throw py::type_error("write_gif: pixels must be a 2-D array of colour indices");
  if (!cmap || cmap.ndim() != 2 || cmap.shape(1) != 3 || cmap.shape(0) > 256)
    throw py::type_error("write_gif: cmap must be an array of at most 256 rows of red, green, blue");
  const auto n = static_cast<std::size_t>(cmap.shape(0));
  std::vector<std::uint8_t> rgb[3];
  for (int c = 0; c < 3; ++c)
    for (std::size_t k = 0; k < n; ++k) rgb[c].push_back(cmap.at(k, c));
  std::vector<std::uint8_t> data(pixels.data(), pixels.data() + pixels.size());
  const int height = static_cast<int>(pixels.shape(0)), width = static_cast<int>(pixels.shape(1));
  Engine& e = engine();
  std::vector<std::string> messages;
  {
    py::gil_scoped_release nogil;
    std::lock_guard<std::mutex> held(e.lock);
    Host& h = host_locked(e);
    using Create = void* (*)(const char*, unsigned char*, int, int, int, int, int, int, const char*, unsigned char*,
                             unsigned char*, unsigned char*);
    auto create = reinterpret_cast<Create>(h.symbol("creategif"));
    auto write = reinterpret_cast<int (*)(void**)>(h.symbol("writegif"));
    auto close = reinterpret_cast<void (*)(void**)>(h.symbol("fermgif"));
    if (!create || !write || !close) throw std::runtime_error("write_gif: the library has no GIF writer");
    e.lines.clear();
    sarnel::take_errors();
    void* handle = create(path.c_str(), data.data(), width, height, 0, 0, static_cast<int>(n), -1, comment.c_str(),
                          rgb[0].data(), rgb[1].data(), rgb[2].data());
    if (handle) {
      write(&handle);
      if (handle) close(&handle);
    }
    messages = sarnel::take_errors();
    for (auto& l : e.lines) messages.push_back(std::move(l));
    e.lines.clear();
    sarnel::take_console();
  }
  if (!messages.empty()) raise(g_error, joined(messages));
}

// The library's own settings, under the lock like the commands.
template <class F>
auto with_runtime(F&& f) {
  Engine& e = engine();
  py::gil_scoped_release nogil;
  std::lock_guard<std::mutex> held(e.lock);
  host_locked(e);
  return f(e.rt);
}

// The engines take their work arrays from malloc at each call. In a Python process the allocator
// gives the top of its heap back to the system after each large free, so every call faults its
// arrays' pages in again (several times the cost of a 2^20-sample transform). Freed memory up to
// 256 MiB is kept instead, and arrays up to 64 MiB come from the heap; a process that sets one of
// the allocator's own variables keeps its choice of that one.
void keep_freed_memory() {
  if (std::getenv("GLIBC_TUNABLES")) return;
  if (!std::getenv("MALLOC_MMAP_THRESHOLD_")) mallopt(M_MMAP_THRESHOLD, 64 << 20);
  if (!std::getenv("MALLOC_TRIM_THRESHOLD_")) mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

}  // namespace

PYBIND11_MODULE(_vortane, m) {
  keep_freed_memory();
  m.doc() = "The extension behind vortane: one embedded host, the calls and the conversions.";
  g_error = PyErr_NewExceptionWithDoc("vortane.Error",
                                      "A command's failure: the message is the command's own, then the engine's lines.",
                                      PyExc_ValueError, nullptr);
  m.attr("Error") = py::handle(g_error);
  m.attr("version") = VORTANE_VERSION;
  m.def("call", &call, py::arg("number"), py::arg("args"), py::arg("nout"));
  m.def("write_gif", &write_gif, py::arg("path"), py::arg("pixels"), py::arg("cmap"), py::arg("comment") = "");
  m.def("command_name", [](int number) -> py::object {
    const char* n = Host::command_name(number);
    return n ? py::str(n) : py::object(py::none());
  });
  m.def("command_help", [](const std::string& name) { return sarnel::lang::command_help(name, {}); });
  m.def("has", [](const std::string& what) {
    return with_runtime([&](Runtime& rt) {
      if (what == "diagnostic_sink") return rt.set_sink != nullptr;
      if (what == "progress_handler") return rt.set_progress != nullptr;
      if (what == "seed") return rt.seed != nullptr;
      if (what == "threads") return rt.set_threads != nullptr;
      if (what == "stack_needed") return rt.stack_needed != nullptr;
      return false;
    });
  });
  m.def("seed", [](long long s) {
    if (s < -2147483648LL || s > 4294967295LL) throw py::value_error("seed: a whole number in -2^31 ... 2^32 - 1");
    return with_runtime([&](Runtime& rt) {
      const auto u = static_cast<std::uint32_t>(s);
      if (rt.seed) rt.seed(u);
      else if (rt.srand48) rt.srand48(static_cast<int>(u));
      return rt.seed != nullptr;
    });
  });
  m.def("seed_from_clock", [] {
    with_runtime([](Runtime& rt) {
      if (rt.seed_from_clock) rt.seed_from_clock();
      return 0;
    });
  });
  m.def("set_threads", [](int n) {
    return with_runtime([&](Runtime& rt) {
      if (rt.set_threads) rt.set_threads(n);
      return rt.set_threads != nullptr;
    });
  });
  m.def("threads", [] { return with_runtime([](Runtime& rt) { return rt.threads ? rt.threads() : 1; }); });
  m.def("stack_bytes", [] { return with_runtime([](Runtime&) { return engine().host->stack_words() * 8; }); });
}
