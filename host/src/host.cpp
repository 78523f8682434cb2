// The stand-in host's call path: place the inputs as the topmost variables, set the call block,
// call the library's dispatcher, read the outputs back and pop them.
#include <dlfcn.h>

#include <array>
#include <cstring>
#include <stdexcept>
#include <string>

#include "blocks.hpp"
#include "sarnel/host.hpp"

#ifndef SARNEL_DEFAULT_LIBRARY
#define SARNEL_DEFAULT_LIBRARY "libvortane.so"
#endif

namespace sarnel {

namespace {

using detail::kAddrBase;
using detail::kCommandCount;

// The host's own table of the toolbox's command names, by number, as a host describes a toolbox
// it loads. It is kept apart from the library's table on purpose, so that the host referees the
// library's numbering; a test compares the two name by name.
constexpr std::array<const char*, kCommandCount + 1> kNames = {
    nullptr,     "beep",       "bbch",        "linearlt",     "lepskiiap", "monolr",     "cwt",
    "alphagifs", "sgifs",      "prescalpha",  "fif",          "binom",     "sbinom",     "multim1d",
    "multim2d",  "smultim1d",  "smultim2d",   "readgif",      "FWT",       "IWT",        "WTDwnHi",
    "WTDwnLo",   "fch1d",      "fcfg1d",      "mch1d",        "mcfg1d",    "cfg1d",      "FWT2D",
    "IWT2D",     "mdzq1d",     "mdzq2d",      "reynitq",      "mdfl1d",    "sim_stable", "McCulloch",
    "Koutrouvelis", "stable_sm", "stable_test", "stable_cov", "holder2d",  "gifseg",     "wave2gifs",
    "gifs2wave"};

std::int32_t& var_addr(int k) { return vstk_[kAddrBase + static_cast<std::size_t>(k)]; }

// The permanent variable at the top of the stack: a record that no call may touch.
const Value& canary() {
  static const Value v = Value::row({3.141592653589793, 2.718281828459045, -0.0, 1e300});
  return v;
}

bool g_alive = false;

// The library a host loads when none is named: beside libsarnel (an installed prefix), one
// folder up (the build tree), then by its soname on the loader's search path.
void* load_default_library(std::string& tried) {
  const std::string name = SARNEL_DEFAULT_LIBRARY;
  Dl_info self{};
  if (dladdr(reinterpret_cast<void*>(&load_default_library), &self) != 0 && self.dli_fname != nullptr) {
    std::string dir = self.dli_fname;
    dir = dir.find('/') == std::string::npos ? "." : dir.substr(0, dir.rfind('/'));
    for (const std::string& candidate : {dir + "/" + name, dir + "/../" + name}) {
      if (void* h = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) return h;
    }
  }
  void* h = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (h == nullptr) tried = dlerror();
  return h;
}

}  // namespace

struct Host::Impl {
  std::size_t stack_words = 0;
  void* library = nullptr;
  void (*interf)() = nullptr;
  std::vector<Value> held;
  std::int32_t held_end = 1;  // first word above the held variables

  int bottom_var() const { return Host::kMaxVariables; }
  int held_count() const { return static_cast<int>(held.size()); }

  // Writes the record at word `at` (1-based) below word `limit`; returns the word after it.
  std::int32_t put(const Value& v, std::int32_t at, std::int64_t limit) const {
    const std::size_t words = record_size(v) / 8;
    const std::int64_t end = std::int64_t{at} + static_cast<std::int64_t>(words);
    if (end > limit) throw std::runtime_error("sarnel: the stack is full");
    encode_into(v, stack_ + (at - 1));
    return static_cast<std::int32_t>(end);
  }

  // The value of a variable; exact: it must fill its extent to the word.
  Value get(int var, bool exact = false) const {
    const std::int64_t a = var_addr(var), b = var_addr(var + 1);
    if (a < 1 || b < a || b > static_cast<std::int64_t>(stack_words) + 1)
      throw std::runtime_error("sarnel: variable " + std::to_string(var) + " has no valid address");
    Value v = decode(stack_ + (a - 1), static_cast<std::size_t>(b - a));
    if (exact && record_size(v) / 8 != static_cast<std::size_t>(b - a))
      throw std::runtime_error("sarnel: variable " + std::to_string(var) + " does not fill its place");
    return v;
  }

  void reset_top() const {
    vstk_[VORTANE_VSTK_TOP] = held_count();
    var_addr(held_count() + 1) = held_end;
  }
};

Host::Host(std::size_t stack_words, std::string library) : impl_(std::make_unique<Impl>()) {
  if (g_alive) throw std::logic_error("sarnel: only one host may exist at a time");
  const std::size_t permanent = record_size(canary()) / 8;
  if (stack_words > detail::kStackCapacity || stack_words < permanent + 2)
    throw std::invalid_argument("sarnel: stack size out of range");
  std::string failure;
  if (library.empty()) {
    impl_->library = load_default_library(failure);
  } else {
    impl_->library = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (impl_->library == nullptr) failure = dlerror();
  }
  if (impl_->library == nullptr) throw std::runtime_error("sarnel: cannot load " + failure);
  impl_->interf = reinterpret_cast<void (*)()>(dlsym(impl_->library, "vortane_interf_"));
  if (impl_->interf == nullptr) throw std::runtime_error("sarnel: the library has no vortane_interf_");
  impl_->stack_words = stack_words;

  std::memset(com_, 0, sizeof(std::int32_t) * detail::kComWords);
  vstk_[VORTANE_VSTK_BOTTOM] = impl_->bottom_var();
  var_addr(impl_->bottom_var() + 1) = static_cast<std::int32_t>(stack_words + 1);
  var_addr(impl_->bottom_var()) = static_cast<std::int32_t>(stack_words + 1 - permanent);
  impl_->put(canary(), var_addr(impl_->bottom_var()), static_cast<std::int64_t>(stack_words) + 1);
  impl_->reset_top();
  take_console();
  take_errors();
  g_alive = true;
}

Host::~Host() { g_alive = false; }  // the library stays loaded, as a toolbox does

void Host::hold(const Value& v) {
  if (impl_->held_count() + 1 >= kMaxVariables / 2) throw std::runtime_error("sarnel: too many variables");
  var_addr(impl_->held_count() + 1) = impl_->held_end;
  impl_->held_end = impl_->put(v, impl_->held_end, var_addr(impl_->bottom_var()));
  impl_->held.push_back(v);
  impl_->reset_top();
}

std::vector<Value> Host::held() const {
  std::vector<Value> out;
  for (int k = 1; k <= impl_->held_count(); ++k) {
    // The end of the last held variable is the host's own record, not varAddr (calls move it).
    if (k == impl_->held_count()) {
      const std::int64_t a = var_addr(k);
      out.push_back(decode(stack_ + (a - 1), static_cast<std::size_t>(impl_->held_end - a)));
    } else {
      out.push_back(impl_->get(k));
    }
  }
  return out;
}

void Host::clear_held() {
  impl_->held.clear();
  impl_->held_end = 1;
  impl_->reset_top();
}

bool Host::permanent_intact() const {
  try {
    return impl_->get(impl_->bottom_var()) == canary() &&
           var_addr(impl_->bottom_var() + 1) == static_cast<std::int32_t>(impl_->stack_words + 1);
  } catch (const std::exception&) {
    return false;
  }
}

std::size_t Host::free_words_above(const std::vector<Value>& inputs) const {
  std::int64_t end = impl_->held_end;
  for (const auto& v : inputs) end += static_cast<std::int64_t>(record_size(v) / 8);
  if (inputs.size() > 1) end += static_cast<std::int64_t>(inputs.size()) - 1;  // the words between inputs
  return static_cast<std::size_t>(var_addr(impl_->bottom_var()) - end);
}

int Host::command_number(std::string_view name) {
  for (int k = 1; k < static_cast<int>(kNames.size()); ++k)
    if (name == kNames[static_cast<std::size_t>(k)]) return k;
  return 0;
}

const char* Host::command_name(int number) {
  return number >= 1 && number <= kCommandCount ? kNames[static_cast<std::size_t>(number)] : nullptr;
}

Result Host::call(std::string_view command, const std::vector<Value>& inputs, int nout) {
  const int number = command_number(command);
  if (number == 0) throw std::invalid_argument("sarnel: unknown command " + std::string(command));
  return call(number, inputs, nout);
}

Result Host::call(int number, const std::vector<Value>& inputs, int nout) {
  std::vector<const Value*> refs;
  refs.reserve(inputs.size());
  for (const auto& v : inputs) refs.push_back(&v);
  return call_refs(number, refs, nout);
}

Result Host::call_refs(int number, const std::vector<const Value*>& inputs, int nout) {
  Impl& h = *impl_;
  const int first = h.held_count() + 1;
  const int nin = static_cast<int>(inputs.size());
  if (first + nin + (nout > 0 ? nout : 0) + 1 >= h.bottom_var()) throw std::runtime_error("sarnel: too many variables");
  // One free word between consecutive inputs: an output pushed in place of input j ends exactly
  // where varAddr[j + 1] says, while an input left in place ends one word short of it, so the
  // host can tell the outputs that were pushed from leftovers.
  std::int32_t at = h.held_end;
  for (int k = 0; k < nin; ++k) {
    if (k > 0) ++at;
    var_addr(first + k) = at;
    at = h.put(*inputs[static_cast<std::size_t>(k)], at, var_addr(h.bottom_var()));
  }
  vstk_[VORTANE_VSTK_TOP] = first + nin - 1;
  var_addr(first + nin) = at;
  for (int j = nin + 1; j <= nout; ++j) var_addr(first + j) = 0;  // no variable there yet
  com_[VORTANE_COM_COMMAND] = number;
  com_[VORTANE_COM_OUTCOUNT] = nout;
  com_[VORTANE_COM_INCOUNT] = nin;

  Result r;
  r.top_before = vstk_[VORTANE_VSTK_TOP];
  take_console();
  take_errors();
  h.interf();
  r.top_after = vstk_[VORTANE_VSTK_TOP];
  r.errors = take_errors();
  r.console = take_console();
  if (r.errors.empty()) {
    for (int j = 0; j < nout; ++j) {
      try {
        r.outputs.push_back(h.get(first + j, true));
      } catch (const std::runtime_error&) {
        break;
      }
    }
    r.pushed = static_cast<int>(r.outputs.size());
    if (r.pushed < nout) {
      // The command returned without an error but left outputs out: the host says so.
      r.errors.push_back("sarnel: " + std::string(command_name(number) ? command_name(number) : "the command") +
                         " gave " + std::to_string(r.pushed) + " of the " + std::to_string(nout) +
                         " outputs asked for");
      r.outputs.clear();
    }
  }
  h.reset_top();
  return r;
}

void* Host::symbol(const char* name) const { return dlsym(impl_->library, name); }

}  // namespace sarnel
