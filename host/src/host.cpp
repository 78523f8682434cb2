// The stand-in host's call path: place the inputs as the topmost variables, set the call block,
// call the library's dispatcher, read the outputs back and pop them.
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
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

// The progress of the process's calls, and the library's setter of its handler (while a host
// has it loaded).
Progress* g_progress = nullptr;
using ProgressSetter = void (*)(int (*)(void*, double), void*);
ProgressSetter g_set_handler = nullptr;

int progress_handler(void*, double fraction) { return g_progress != nullptr && !g_progress->report(fraction) ? 1 : 0; }

void install_progress() {
  if (g_set_handler != nullptr) g_set_handler(g_progress != nullptr ? progress_handler : nullptr, nullptr);
}

// The words of stack_ from `from` to `to` (0-based) rounded inwards to whole huge pages.
void advise_stack(std::size_t from, std::size_t to, int advice) {
  detail::advise_huge_pages(stack_ + from, stack_ + to, advice);
}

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
  std::size_t grow_limit = 0;  // growth on demand up to this many words (0: none)
  void* library = nullptr;
  void (*interf)() = nullptr;
  double (*stack_needed)() = nullptr;
  std::vector<Value> held;
  std::int32_t held_end = 1;  // first word above the held variables

  int bottom_var() const { return Host::kMaxVariables; }
  int held_count() const { return static_cast<int>(held.size()); }

  // Writes the record at word `at` (1-based) below word `limit`; returns the word after it.
  template <class V>
  std::int32_t put(const V& v, std::int32_t at, std::int64_t limit) const {
    const std::size_t words = record_size(v) / 8;
    const std::int64_t end = std::int64_t{at} + static_cast<std::int64_t>(words);
    if (end > limit) throw std::runtime_error("sarnel: the stack is full");
    encode_into(v, stack_ + (at - 1));
    return static_cast<std::int32_t>(end);
  }
  std::int32_t put(const Input& in, std::int32_t at, std::int64_t limit) const {
    return std::visit([&](const auto* v) { return put(*v, at, limit); }, in);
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

  // Places the permanent area at the top of a stack of `words` usable words.
  void place_permanent(std::size_t words) {
    stack_words = words;
    const std::size_t permanent = record_size(canary()) / 8;
    var_addr(bottom_var() + 1) = static_cast<std::int32_t>(words + 1);
    var_addr(bottom_var()) = static_cast<std::int32_t>(words + 1 - permanent);
    put(canary(), var_addr(bottom_var()), static_cast<std::int64_t>(words) + 1);
  }

  // The stack size that gives `needed` free bytes from word `first` on, or 0 when growth may
  // not give them; at least doubling, so that growing jobs grow the stack seldom.
  std::size_t grown_size(std::int64_t first, double needed) const {
    const std::size_t permanent = record_size(canary()) / 8;
    // free bytes from a are (bottom - a) 8 - 8, bottom being words + 1 - permanent.
    const double words = static_cast<double>(first) + std::ceil(needed / 8.0) + static_cast<double>(permanent);
    if (!(words <= static_cast<double>(grow_limit))) return 0;
    return std::min(grow_limit, std::max(static_cast<std::size_t>(words), 2 * stack_words));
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
  impl_->stack_needed = reinterpret_cast<double (*)()>(dlsym(impl_->library, "vortane_stack_needed"));
  g_set_handler = reinterpret_cast<ProgressSetter>(dlsym(impl_->library, "vortane_set_progress_handler"));
  install_progress();

  std::memset(com_, 0, sizeof(std::int32_t) * detail::kComWords);
  vstk_[VORTANE_VSTK_BOTTOM] = impl_->bottom_var();
  impl_->place_permanent(stack_words);
  impl_->reset_top();
  use_huge_pages(true);
  take_console();
  take_errors();
  g_alive = true;
}

Host::~Host() {
  // The library stays loaded, as a toolbox does, but no longer reports to this process's host.
  if (g_set_handler != nullptr) g_set_handler(nullptr, nullptr);
  g_set_handler = nullptr;
  g_alive = false;
}

void set_progress(Progress* progress) {
  g_progress = progress;
  install_progress();
}

std::size_t Host::stack_words() const { return impl_->stack_words; }

bool Host::reserve(std::size_t words) {
  if (words <= impl_->stack_words) return true;
  if (words > kMaxStackWords) return false;
  impl_->place_permanent(words);
  return true;
}

// Growth stops at the machine's memory too: a stack grown past it would end the process in the
// kernel's out-of-memory kill, where a refusal with the host's hint leaves the session alive.
void Host::grow_up_to(std::size_t limit) {
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
  const std::size_t memory_words =
      pages > 0 && page > 0 ? static_cast<std::size_t>(pages) / 8 * static_cast<std::size_t>(page) : kMaxStackWords;
  impl_->grow_limit = std::min({limit, kMaxStackWords, memory_words});
}

void Host::use_huge_pages(bool on) { advise_stack(0, detail::kStackCapacity, on ? MADV_HUGEPAGE : MADV_NOHUGEPAGE); }

void Host::release_free_pages() {
  advise_stack(static_cast<std::size_t>(impl_->held_end), detail::kStackCapacity, MADV_DONTNEED);
  // The permanent area lies in the released range when the stack is small: write it again.
  impl_->place_permanent(impl_->stack_words);
}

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
  return call_inputs(number, std::vector<Input>(inputs.begin(), inputs.end()), nout);
}

Result Host::call_inputs(int number, const std::vector<Input>& inputs, int nout) {
  Impl& h = *impl_;
  const int first = h.held_count() + 1;
  const int nin = static_cast<int>(inputs.size());
  if (first + nin + (nout > 0 ? nout : 0) + 1 >= h.bottom_var()) throw std::runtime_error("sarnel: too many variables");
  // Inputs that do not fit make room first when the stack may grow.
  if (h.grow_limit != 0) {
    double bytes = 0;
    for (const Input& in : inputs)
      bytes += static_cast<double>(std::visit([](const auto* v) { return record_size(*v); }, in)) + 8.0;
    const std::int64_t free_bytes = (std::int64_t{var_addr(h.bottom_var())} - h.held_end) * 8 - 8;
    if (bytes > static_cast<double>(free_bytes))
      if (const std::size_t words = h.grown_size(h.held_end, bytes); words > h.stack_words) h.place_permanent(words);
  }

  if (g_progress != nullptr) g_progress->begin(command_name(number) ? command_name(number) : "");
  struct EndProgress {
    ~EndProgress() {
      if (g_progress != nullptr) g_progress->end();
    }
  } end_progress;
  Result r;
  for (int attempt = 0;; ++attempt) {
    // One free word between consecutive inputs: an output pushed in place of input j ends
    // exactly where varAddr[j + 1] says, while an input left in place ends one word short of
    // it, so the host can tell the outputs that were pushed from leftovers.
    std::int32_t at = h.held_end;
    for (int k = 0; k < nin; ++k) {
      if (k > 0) ++at;
      var_addr(first + k) = at;
      at = h.put(inputs[static_cast<std::size_t>(k)], at, var_addr(h.bottom_var()));
    }
    vstk_[VORTANE_VSTK_TOP] = first + nin - 1;
    var_addr(first + nin) = at;
    for (int j = nin + 1; j <= nout; ++j) var_addr(first + j) = 0;  // no variable there yet
    com_[VORTANE_COM_COMMAND] = number;
    com_[VORTANE_COM_OUTCOUNT] = nout;
    com_[VORTANE_COM_INCOUNT] = nin;

    r = Result{};
    r.top_before = vstk_[VORTANE_VSTK_TOP];
    take_console();
    take_errors();
    h.interf();
    r.top_after = vstk_[VORTANE_VSTK_TOP];
    r.errors = take_errors();
    r.console = take_console();
    const double needed = !r.errors.empty() && h.stack_needed != nullptr ? h.stack_needed() : 0.0;
    if (!(needed > 0)) break;
    // Refused for want of stack before computing: grow and call again, or say what it needed.
    const std::size_t words = h.grow_limit != 0 ? h.grown_size(h.held_end, needed) : 0;
    if (words > h.stack_words && attempt < 8) {
      h.place_permanent(words);
      continue;
    }
    const long long free_bytes = (std::int64_t{var_addr(h.bottom_var())} - h.held_end) * 8 - 8;
    char hint[256];
    if (!std::isfinite(needed))
      std::snprintf(hint, sizeof hint, "needed more bytes than any stack holds; %lld are free", free_bytes);
    else if (h.grow_limit != 0)
      std::snprintf(hint, sizeof hint, "needed %.0f bytes; %lld are free and the host's stack grows to at most %zu bytes",
                    needed, free_bytes, h.grow_limit * 8);
    else
      std::snprintf(hint, sizeof hint, "needed %.0f bytes; %lld are free (Host::reserve or Host::grow_up_to give more)",
                    needed, free_bytes);
    r.hint = hint;
    break;
  }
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
