// The evaluator: variables, operators, indexing, assignment, control flow, and the calls of the
// library's commands through the stand-in host.
//
// Values are shared and never changed in place once made, so handing a variable to a command
// copies nothing: the host copies each input once onto its stack and each output once off it.
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <new>
#include <stdexcept>

#include "ast.hpp"
#include "internal.hpp"
#include "reference.hpp"
#include "thread.hpp"

namespace sarnel::lang {

namespace {

// Evaluates a parsed program by walking its statements and expressions, with each result held as a
// shared Ref. A run parses the text, registers its functions and executes the statements in order;
// a name is sought among the variables first, then the script's functions, the built-ins and the
// host's commands. break, continue and return travel upwards as the Flow a block returns, while
// errors and exit travel as exceptions that end up as a Status. Matrix data lies column by column,
// element (i, j) at i + rows * j, and indexing, concatenation and assignment depend on that
// layout.
enum class Flow { Normal, Break, Continue, Return };

// One flag for the whole process, shared by all interpreters: interrupt() sets it and
// check_interrupt() takes it. It is atomic because the two may happen on different threads.
std::atomic<bool> g_interrupted{false};

// The time limit of the run in progress on this thread, if it has one.
thread_local const std::chrono::steady_clock::time_point* tl_deadline = nullptr;

// Calls of user functions may nest this deep (each takes a share of the interpreter's stack).
constexpr int kMaxCallDepth = 256;

// The number of the library's commands, as the host names them (1 ... count).
int command_count() {
  static const int count = [] {
    int n = 0;
    while (Host::command_name(n + 1)) ++n;
    return n;
  }();
  return count;
}

}  // namespace

struct Interpreter::Impl : Workspace {
  std::string library;
  Context ctx;
  // std::less<> lets the map be searched by string_view without building a string. While a user
  // function runs, this map holds that function's variables and the caller's are set aside in
  // call_user.
  std::map<std::string, Ref, std::less<>> vars;
  // Null until something needs the library, so a script that uses no command does not start it.
  std::unique_ptr<Host> host;
  int exit_code = 0;
  // Shared pointers, so that a function that is cleared or redefined while it runs stays alive
  // until its call returns.
  std::map<std::string, std::shared_ptr<const Function>, std::less<>> functions;
  int call_depth = 0;
  std::vector<int> command_states;  // by command number; -2: not asked yet
  int flow_line = 0;                // the line of the last break, continue or return
  Interpreter::Limits limits;
  std::chrono::steady_clock::time_point deadline{};  // of the run in progress, when limited
  InterpreterThread thread;         // last: it ends before the rest goes

  // The value and dimension that `end` refers to inside an index.
  struct EndFrame {
    // Not owned: the code that evaluates the index keeps the value alive for as long as the frame
    // exists.
    const Value* v;
    std::size_t dim;
    std::size_t count;
  };
  // The innermost index is at the back. In x(y(end)) the frame of y lies above that of x, and
  // `end` means the last of y. A call pushes no frame, so `end` in x(min(end, 3)) still refers to
  // x.
  std::vector<EndFrame> ends;

  Impl(std::string lib, std::FILE* out, std::FILE* err) : library(std::move(lib)), ctx{out, err, {}, {}, {}, this} {
    ctx.symbol = [this](const char* name) {
      void* p = the_host().symbol(name);
      if (!p) throw LangError(std::string("the library has no routine ") + name);
      return p;
    };
    ctx.probe = [this](int number) { return command_state(number); };
  }

  ~Impl() override {
    for (auto& f : ctx.files) std::fclose(f.second);
  }

  // Calls the command with no input: a command not built answers that it is not available yet.
  int command_state(int number) {
    if (number < 1 || number > command_count()) return -1;
    if (command_states.empty()) command_states.assign(static_cast<std::size_t>(command_count()) + 1, -2);
    int& state = command_states[static_cast<std::size_t>(number)];
    if (state != -2) return state;
    try {
      Host& h = the_host();
      // What the command writes to the process's own streams (beep's alert) is no one's business.
      Silenced quiet;
      const Result r = h.call_refs(number, {}, 0);
      state = 1;
      for (const auto& m : r.errors)
        if (m.find("this command is not available yet") != std::string::npos) state = 0;
    } catch (...) {
      state = -1;
    }
    return state;
  }

  Host& the_host() {
    if (!host) {
      try {
        // 128 MiB to start with, grown when a command needs more (only the pages a call
        // touches cost anything); a bounded session keeps its bound.
        host = std::make_unique<Host>(limits.stack_words != 0 ? limits.stack_words : std::size_t{1} << 24, library);
        if (limits.stack_words == 0) host->grow_up_to(Host::kMaxStackWords);
      } catch (const std::exception& e) {
        throw LangError(std::string("cannot start the host: ") + e.what());
      }
    }
    return *host;
  }

  // The pointer goes into the map: it survives the addition of other variables but not the removal
  // of this one.
  const Ref* lookup(std::string_view name) const {
    auto it = vars.find(name);
    return it == vars.end() ? nullptr : &it->second;
  }

  bool is_function(std::string_view name) const {
    return functions.count(name) || find_builtin(name) != nullptr || Host::command_number(name) != 0;
  }

  // Whether an expression calls a function or command (and may give several outputs).
  bool is_call(const Expr& e) const {
    // A name that is not a variable counts as a call even if nothing bears it; eval_multi then
    // reports it as unknown.
    if (e.kind == EK::Ident) return !lookup(e.text);
    return e.kind == EK::Index && e.args[0]->kind == EK::Ident && !lookup(e.args[0]->text);
  }

  // ---- expressions --------------------------------------------------------------------------

  Ref eval(const Expr& e) {
    // Variables and expressions that call nothing need no list of outputs.
    if (e.kind == EK::Ident) {
      // Hands out another reference to the same value, not a copy. The raised use count is what
      // later stops assign() from changing the value in place.
      if (const Ref* v = lookup(e.text)) return *v;
    } else if (e.kind != EK::Index || e.args[0]->kind != EK::Ident || lookup(e.args[0]->text)) {
      return eval_single(e);
    }
    auto values = eval_multi(e, 1);
    if (values.empty()) {
      const Expr& callee = e.kind == EK::Index ? *e.args[0] : e;
      throw LangError("'" + callee.text + "' gives no value");
    }
    // A caller that needs one value asked for one output; if more come back, the first is used.
    return values[0];
  }

  // A call of a function or command (with nout outputs), or any other expression.
  std::vector<Ref> eval_multi(const Expr& e, int nout) {
    if (e.kind == EK::Ident && !lookup(e.text)) {
      if (is_function(e.text)) return call(e.text, {}, nout, e.line);
      throw LangError("unknown variable or function '" + e.text + "'", e.line);
    }
    if (e.kind == EK::Index && e.args[0]->kind == EK::Ident && !lookup(e.args[0]->text)) {
      const std::string& name = e.args[0]->text;
      if (!is_function(name)) throw LangError("unknown variable or function '" + name + "'", e.line);
      std::vector<Ref> args;
      const Builtin* b = functions.count(name) ? nullptr : find_builtin(name);
      // A command's optional inputs are the trailing ones: [] in an optional position does not
      // stand for its default. A required input, and every input of a command that reads none,
      // goes to the command as given, which answers for it in its own words.
      const reference::Entry* command = !b && !functions.count(name) ? reference::find(name) : nullptr;
      const std::size_t required = command && !command->inputs_ignored ? static_cast<std::size_t>(command->min_inputs) : 0;
      for (std::size_t k = 1; k < e.args.size(); ++k) {
        const Expr& a = *e.args[k];
        if (a.kind == EK::Colon) throw LangError("':' is not an argument of " + name, e.line);
        if (command && !command->inputs_ignored && k > required && a.kind == EK::Matrix &&
            (a.rows.empty() || (a.rows.size() == 1 && a.rows[0].empty())))
          throw LangError(name + ": the command has no default for position " + std::to_string(k) +
                              " ([] is not a placeholder); give a value there, or leave out the inputs from there on",
                          e.line);
        // help(bbch) names the command itself.
        if (b && (b->traits & kNamesAsText) && a.kind == EK::Ident && !lookup(a.text)) args.push_back(make_string(a.text));
        else args.push_back(eval(a));
      }
      return call(name, args, nout, e.line);
    }
    if (nout > 1) throw LangError("only a call of a function or command gives several outputs", e.line);
    return {eval_single(e)};
  }

  Ref eval_single(const Expr& e) {
    switch (e.kind) {
      case EK::Number:
        if (e.imaginary) return std::make_shared<Value>(Value::complex_matrix(1, 1, {0.0}, {e.number}));
        return make_scalar(e.number);
      case EK::String: return make_string(e.text);
      case EK::Ident: return *lookup(e.text);
      case EK::Colon: throw LangError("':' alone stands only in an index", e.line);
      case EK::End: {
        if (ends.empty()) throw LangError("'end' stands only in an index", e.line);
        const EndFrame& f = ends.back();
        if (f.v->is_list()) return make_scalar(static_cast<double>(f.v->items.size()));
        if (f.count == 1) return make_scalar(static_cast<double>(f.v->size()));
        return make_scalar(static_cast<double>(f.dim == 0 ? f.v->rows : f.v->cols));
      }
      case EK::Matrix: {
        std::vector<std::vector<Ref>> rows;
        for (const auto& row : e.rows) {
          rows.emplace_back();
          for (const auto& x : row) rows.back().push_back(eval(*x));
        }
        return concatenate(rows);
      }
      case EK::List: {
        std::vector<Value> items;
        for (const auto& row : e.rows)
          for (const auto& x : row) items.push_back(*eval(*x));
        return make_list(std::move(items));
      }
      case EK::Range: {
        auto num = [&](const Expr& x, const char* what) {
          Ref v = eval(x);
          if (!is_real_matrix(*v) || v->size() == 0) throw LangError(std::string("the ") + what + " of a range must be a real number", e.line);
          return v->re[0];
        };
        const double start = num(*e.args[0], "start");
        const double stop = num(*e.args[1], "end");
        const double step = e.args.size() > 2 ? num(*e.args[2], "step") : 1.0;
        return make_range(start, step, stop);
      }
      case EK::Unary: {
        Ref a = eval(*e.args[0]);
        return at_line(e.line, [&] { return unary_operation(e.text, a); });
      }
      case EK::Binary: {
        const std::string& op = e.text;
        if (op == "&&" || op == "||") {
          const bool left = truth(*eval(*e.args[0]));
          if (op == "&&" && !left) return make_logical(1, 1, {0.0});
          if (op == "||" && left) return make_logical(1, 1, {1.0});
          return make_logical(1, 1, {truth(*eval(*e.args[1])) ? 1.0 : 0.0});
        }
        Ref a = eval(*e.args[0]);
        Ref b = eval(*e.args[1]);
        return at_line(e.line, [&] { return binary_operation(op, a, b); });
      }
      case EK::Transpose: {
        Ref t = transpose(*eval(*e.args[0]));
        if (e.text == "'" && t->complex) {
          for (double& x : const_cast<Value&>(*t).im) x = -x;  // t is new: nobody else holds it
        }
        return t;
      }
      case EK::Index:
      case EK::Brace: {
        Ref base = eval(*e.args[0]);
        auto idx = index_args(e.args, 1, *base);
        return index_value(*base, idx, e.kind == EK::Brace);
      }
    }
    throw LangError("unknown expression", e.line);
  }

  // An operation's errors name the line of its expression.
  template <class F>
  static Ref at_line(int line, F f) {
    try {
      return f();
    } catch (LangError& err) {
      if (err.line == 0) err.line = line;
      throw;
    }
  }

  // The positions a mask selects along dimension dim of base (of `count` indices), where it
  // has the size of that dimension (or, as the only index, of the whole value).
  static std::vector<double> selected(const Value& mask, const Value& base, std::size_t dim, std::size_t count, int line) {
    const bool linear = count == 1 || base.is_list();
    const std::size_t extent = linear ? element_count(base) : static_cast<std::size_t>(dim == 0 ? base.rows : base.cols);
    if (mask.size() != extent) {
      const std::string what = base.is_list() ? "the " + dims(base) + " items"
                               : linear       ? "the " + dims(base) + " " + kind_name(base)
                                      : std::string("the ") + std::to_string(extent) + (dim == 0 ? " rows" : " columns") +
                                            " of the " + dims(base) + " " + kind_name(base);
      throw LangError("a " + dims(mask) + " logical index does not fit " + what, line);
    }
    std::vector<double> at;
    for (std::size_t k = 0; k < mask.size(); ++k)
      if (mask.re[k] != 0) at.push_back(static_cast<double>(k + 1));
    return at;
  }

  std::vector<IndexArg> index_args(const std::vector<ExprP>& args, std::size_t from, const Value& base) {
    std::vector<IndexArg> out;
    const std::size_t count = args.size() - from;
    for (std::size_t k = from; k < args.size(); ++k) {
      IndexArg a;
      if (args[k]->kind == EK::Colon) {
        a.all = true;
      } else {
        ends.push_back({&base, k - from, count});
        Ref v;
        try {
          v = eval(*args[k]);
        } catch (...) {
          ends.pop_back();
          throw;
        }
        ends.pop_back();
        if (!is_real_matrix(*v)) throw LangError("an index must be a real number or vector, not a " + kind_name(*v), args[k]->line);
        a.mask = v->logical && count <= 2;
        a.at = a.mask ? selected(*v, base, k - from, count, args[k]->line) : v->re;
      }
      out.push_back(std::move(a));
    }
    return out;
  }

  // ---- calls --------------------------------------------------------------------------------

  // nout < 0: a bare call, which asks for the outputs the function gives by itself.
  std::vector<Ref> call(const std::string& name, const std::vector<Ref>& args, int nout, int line) {
    if (auto f = functions.find(name); f != functions.end()) return call_user(f->second, args, nout, line);
    if (const Builtin* b = find_builtin(name)) {
      try {
        if (b->traits & kWritesFiles) check_file_writes(b->name);
        return b->fn(ctx, args, nout < 0 ? b->default_outputs : nout);
      } catch (LangError& err) {
        if (err.line == 0) err.line = line;
        throw;
      }
    }
    const int number = Host::command_number(name);
    if (nout < 0) nout = command_outputs_of_bare_call(name);
    Host& h = the_host();
    std::vector<const Value*> inputs;
    inputs.reserve(args.size());
    for (const auto& a : args) inputs.push_back(a.get());
    Result r;
    try {
      r = h.call_refs(number, inputs, nout);
    } catch (const std::exception& ex) {
      throw LangError(name + ": " + ex.what(), line);
    }
    // The host's own findings about the call (outputs left out) are language errors.
    if (!r.ok() && r.errors.size() == 1 && r.errors[0].rfind("sarnel: ", 0) == 0)
      throw LangError(r.errors[0].substr(8), line);
    if (!r.ok()) {
      CommandError failed{name, r.console, r.errors, line, {}};
      // The host's hint (how much stack was needed) goes on its own line after the message.
      if (!r.hint.empty()) failed.notes.push_back(r.hint);
      if (std::string why = unreadable_file(number, args); !why.empty()) failed.notes.push_back(name + ": " + why);
      throw failed;
    }
    if (!r.console.empty()) std::fputs(r.console.c_str(), ctx.out);
    std::vector<Ref> out;
    out.reserve(r.outputs.size());
    for (auto& v : r.outputs) out.push_back(std::make_shared<Value>(std::move(v)));
    return out;
  }

  // The workspace, as clear and who see it.
  std::vector<std::string> variable_names() const override {
    std::vector<std::string> out;
    for (const auto& v : vars) out.push_back(v.first);
    return out;
  }
  std::vector<std::string> function_names() const override {
    std::vector<std::string> out;
    for (const auto& f : functions) out.push_back(f.first);
    return out;
  }
  void clear(const std::vector<std::string>& names) override {
    if (names.empty()) {
      Ref args_list = vars["args"];
      vars.clear();
      functions.clear();
      vars["args"] = std::move(args_list);
      return;
    }
    for (const auto& n : names) {
      vars.erase(n);
      functions.erase(n);
    }
  }

  // For a failed command that reads the file named by its first input (readgif): why the
  // system cannot open that file ("No such file or directory"), or nothing.
  static std::string unreadable_file(int number, const std::vector<Ref>& args) {
    static const int reads_file = Host::command_number("readgif");
    if (number != reads_file || args.empty() || !args[0]->is_string() || args[0]->size() != 1) return {};
    const std::string& path = args[0]->strings[0];
    if (path == "<") return {};  // the standard input
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f) {
      std::fclose(f);
      return {};
    }
    return "'" + path + "': " + std::strerror(errno);
  }

  // A function of the script: its own variables, the inputs given bound to its parameters.
  std::vector<Ref> call_user(std::shared_ptr<const Function> f, const std::vector<Ref>& args, int nout, int line) {
    // Fewer arguments than parameters are allowed: the rest stay unset, and the function can tell
    // by nargin.
    if (args.size() > f->params.size())
      throw LangError(f->name + ": takes " + std::to_string(f->params.size()) + " argument(s), not " + std::to_string(args.size()), line);
    // A bare call asks for the first output if the function has one, and for none otherwise.
    const std::size_t want = nout < 0 ? std::min<std::size_t>(1, f->outputs.size()) : static_cast<std::size_t>(nout);
    if (want > f->outputs.size())
      throw LangError(f->name + " gives " + std::to_string(f->outputs.size()) + " output(s), not " + std::to_string(want), line);
    if (call_depth >= kMaxCallDepth)
      throw LangError(f->name + ": calls nested more than " + std::to_string(kMaxCallDepth) + " deep", line);
    std::map<std::string, Ref, std::less<>> local;
    // Binding shares the caller's value. The function may still assign into its parameter, because
    // a shared value is copied before it is changed.
    for (std::size_t k = 0; k < args.size(); ++k) local[f->params[k]] = args[k];
    local["nargin"] = make_scalar(static_cast<double>(args.size()));
    // After the swap `local` holds the caller's variables and `vars` the function's, so the rest
    // of the evaluator needs no notion of scope.
    std::swap(vars, local);
    ++call_depth;
    // Puts the caller's variables and the depth back on every way out, exceptions included. It is
    // declared after `local`, so it is destroyed first, while the saved map still exists.
    struct Restore {
      Impl& in;
      std::map<std::string, Ref, std::less<>>& saved;
      ~Restore() {
        std::swap(in.vars, saved);
        --in.call_depth;
      }
    } restore{*this, local};
    const Flow flow = exec_block(f->body);
    // A loop around the call is not a loop around the body, so these do not pass into the caller.
    // A return has done its work by ending the block.
    if (flow == Flow::Break || flow == Flow::Continue)
      throw LangError(std::string(flow == Flow::Break ? "'break'" : "'continue'") + " outside a loop", flow_line);
    // The outputs are read while `vars` is still the function's own map, before Restore runs.
    std::vector<Ref> out;
    for (std::size_t k = 0; k < want; ++k) {
      const Ref* v = lookup(f->outputs[k]);
      if (!v) throw LangError(f->name + ": output '" + f->outputs[k] + "' was not set", line);
      out.push_back(*v);
    }
    return out;
  }

  // ---- statements ---------------------------------------------------------------------------

  void show(const std::string& name, const Value& v) { lang::show(ctx.out, name, v); }

  // deleting: the right-hand side is the literal [] (x(i) = [] removes elements).
  void assign(const Target& t, Ref value, bool print, bool deleting = false) {
    // A ~ among the targets discards that output.
    if (t.name == "~") return;
    if (t.indexed) {
      auto it = vars.find(t.name);
      // An unset name is indexed as a 0x0 matrix, so in x(end + 1) = 5 `end` is 0 and the
      // assignment creates x with one element.
      static const Value empty = Value::matrix(0, 0, {});
      const Value& base = it != vars.end() ? *it->second : empty;
      auto idx = index_args(t.index, 0, base);
      if (deleting && !t.brace && it == vars.end()) throw LangError("unknown variable '" + t.name + "'");
      // A value nobody else holds is changed in place (Refs are made of non-const Values).
      if (it != vars.end() && it->second.use_count() == 1) {
        Value& v = const_cast<Value&>(*it->second);
        if (deleting && !t.brace) delete_from(v, idx);
        else assign_into(v, idx, *value, t.brace);
        if (print) show(t.name, v);
        return;
      }
      // Other holders keep the old contents. If the index or the sizes are wrong, the exception
      // leaves before the variable is set, and the copy is dropped.
      auto copy = std::make_shared<Value>(base);
      if (deleting && !t.brace) delete_from(*copy, idx);
      else assign_into(*copy, idx, *value, t.brace);
      value = std::move(copy);
    }
    vars[t.name] = value;
    if (print) show(t.name, *value);
  }

  Flow exec_block(const std::vector<Stmt>& body) {
    for (const auto& s : body) {
      const Flow f = exec(s);
      if (f != Flow::Normal) return f;
    }
    return Flow::Normal;
  }

  Flow exec(const Stmt& s) {
    try {
      return exec_inner(s);
    } catch (LangError& e) {
      // The innermost statement fills in the line, so an error inside a function is reported where
      // it happened and not at the call.
      if (e.line == 0) e.line = s.line;
      throw;
    } catch (const std::bad_alloc&) {
      throw LangError("out of memory", s.line);
    } catch (const std::length_error&) {
      throw LangError("out of memory", s.line);
    }
  }

  Flow exec_inner(const Stmt& s) {
    poll();
    switch (s.kind) {
      case SK::Expr: {
        // A variable's name alone shows the variable.
        if (s.expr->kind == EK::Ident) {
          if (const Ref* v = lookup(s.expr->text)) {
            if (s.print) show(s.expr->text, **v);
            return Flow::Normal;
          }
        }
        auto values = eval_multi(*s.expr, -1);
        if (!values.empty()) {
          vars["ans"] = values[0];
          if (s.print) show("ans", *values[0]);
        }
        return Flow::Normal;
      }
      case SK::Assign: {
        const int n = static_cast<int>(s.targets.size());
        const bool deleting = n == 1 && s.expr->kind == EK::Matrix && s.expr->rows.size() == 1 && s.expr->rows[0].empty();
        if (n == 1 && !is_call(*s.expr)) {
          assign(s.targets[0], eval(*s.expr), s.print, deleting);
          return Flow::Normal;
        }
        auto values = eval_multi(*s.expr, n);
        if (static_cast<int>(values.size()) < n)
          throw LangError("the right-hand side gives " + std::to_string(values.size()) + " value(s) for " + std::to_string(n) + " name(s)");
        // Nothing is assigned unless everything was computed.
        values.resize(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k) assign(s.targets[static_cast<std::size_t>(k)], std::move(values[static_cast<std::size_t>(k)]), s.print, deleting);
        return Flow::Normal;
      }
      case SK::If:
        for (std::size_t k = 0; k < s.conditions.size(); ++k) {
          if (!s.conditions[k] || truth(*eval(*s.conditions[k]))) return exec_block(s.bodies[k]);
        }
        return Flow::Normal;
      case SK::For: {
        Ref range = eval(*s.expr);
        const Value& r = *range;
        const std::size_t count = r.is_list() ? r.items.size() : static_cast<std::size_t>(r.cols);
        for (std::size_t k = 0; k < count; ++k) {
          Ref& slot = vars[s.var];
          if (!r.is_list() && r.rows == 1 && !r.complex && r.is_numeric()) {
            // The loop variable, a scalar nobody else holds, takes the next value in place.
            if (slot && slot.use_count() == 1 && is_real_matrix(*slot) && !slot->logical && slot->size() == 1) {
              const_cast<Value&>(*slot).re[0] = r.re[k];
            } else {
              slot = make_scalar(r.re[k]);
            }
            poll();
            const Flow f = exec_block(s.bodies[0]);
            if (f == Flow::Break) break;
            if (f == Flow::Return) return f;
            continue;
          }
          Ref item;
          if (r.is_list()) {
            item = std::make_shared<Value>(r.items[k]);
          } else {
            IndexArg all{true, {}}, col{false, {static_cast<double>(k + 1)}};
            item = index_value(r, {all, col}, false);
          }
          vars[s.var] = item;
          poll();
          const Flow f = exec_block(s.bodies[0]);
          if (f == Flow::Break) break;
          if (f == Flow::Return) return f;
        }
        return Flow::Normal;
      }
      case SK::While:
        while (truth(*eval(*s.expr))) {
          poll();
          const Flow f = exec_block(s.bodies[0]);
          if (f == Flow::Break) break;
          if (f == Flow::Return) return f;
        }
        return Flow::Normal;
      case SK::Break:
      case SK::Continue:
      case SK::Return:
        flow_line = s.line;
        return s.kind == SK::Break ? Flow::Break : s.kind == SK::Continue ? Flow::Continue : Flow::Return;
      case SK::Function:
        return Flow::Normal;  // defined before the text ran
    }
    return Flow::Normal;
  }

  void report_command_error(const CommandError& e, const std::string& name) {
    std::fflush(ctx.out);
    std::string text = e.console;
    for (const auto& m : e.messages) {
      text += m;
      if (text.empty() || text.back() != '\n') text += '\n';
      text += reference::keyword_hint(e.command, m);
    }
    for (const auto& n : e.notes) text += n + "\n";
    text += "  (" + e.command + " called at " + name + ":" + std::to_string(e.line) + ")\n";
    std::fputs(text.c_str(), ctx.err);
  }

  void report(const std::string& name, int line, const std::string& message) {
    std::fflush(ctx.out);
    std::fprintf(ctx.err, "%s:%d: error: %s\n", name.c_str(), line, message.c_str());
  }

  Status run(std::string_view source, const std::string& name, bool more_may_follow, int first_line) {
    if (limits.seconds > 0)
      deadline = std::chrono::steady_clock::now() +
                 std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(limits.seconds));
    tl_deadline = limits.seconds > 0 ? &deadline : nullptr;
    g_interrupted = false;
    std::vector<Stmt> program;
    try {
      program = parse(source, first_line);
    } catch (const ParseError& e) {
      if (e.at_end && more_may_follow) return Status::Incomplete;
      report(name, e.line, e.what());
      return Status::Error;
    }
    return run_parsed(program, name);
  }

  Status run_parsed(const std::vector<Stmt>& program, const std::string& name) {
    // The text's functions exist from its start, so that it may call them before they are defined.
    for (const auto& st : program)
      if (st.kind == SK::Function) functions[st.function->name] = st.function;
    // A top-level return ends the text normally. After an error, the variables and functions set
    // before it remain.
    try {
      const Flow f = exec_block(program);
      if (f == Flow::Break || f == Flow::Continue) {
        report(name, flow_line, std::string(f == Flow::Break ? "'break'" : "'continue'") + " outside a loop");
        return Status::Error;
      }
    } catch (const LangError& e) {
      report(name, e.line, e.what());
      return Status::Error;
    } catch (const CommandError& e) {
      report_command_error(e, name);
      return Status::Error;
    } catch (const ExitRequest& x) {
      exit_code = x.code;
      std::fflush(ctx.out);
      return Status::Exit;
    } catch (const std::exception& e) {
      // A general exception has no line of the script, so 0 is printed.
      report(name, 0, e.what());
      return Status::Error;
    }
    std::fflush(ctx.out);
    return Status::Ok;
  }
};

Interpreter::Interpreter(std::string library, std::FILE* out, std::FILE* err)
    : impl_(std::make_unique<Impl>(std::move(library), out, err)) {
  // Makes `args` exist as an empty list even if the caller sets no arguments.
  set_args({});
}

Interpreter::~Interpreter() = default;

Status Interpreter::run(std::string_view source, const std::string& name, bool more_may_follow, int first_line) {
  Status status = Status::Error;
  // Capturing by reference is sound because the call returns only after the work is done.
  impl_->thread.run([&] { status = impl_->run(source, name, more_may_follow, first_line); });
  return status;
}

int Interpreter::session(const std::function<int()>& work) {
  // Ctrl-C goes to the interpreter's thread, which reads the input: the caller only waits.
  sigset_t interrupt, before;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  // Blocked before the thread may be created, because a new thread inherits the mask of its
  // creator; the interpreter's thread then unblocks the signal for itself.
  pthread_sigmask(SIG_BLOCK, &interrupt, &before);
  int code = 1;
  impl_->thread.run([&] {
    pthread_sigmask(SIG_UNBLOCK, &interrupt, nullptr);
    code = work();
  });
  // Restores the caller's former mask, whatever it was, and also covers the case where the work
  // ran on this very thread.
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return code;
}

int Interpreter::command_state(int number) { return impl_->command_state(number); }

// Sets the flag and returns at once; the run ends at its next check.
void interrupt() { g_interrupted = true; }

void poll() {
  if (g_interrupted.exchange(false)) throw LangError("interrupted");
  if (tl_deadline && std::chrono::steady_clock::now() > *tl_deadline) throw LangError("the run took longer than its time limit");
}

void Interpreter::set_args(const std::vector<std::string>& args) {
  std::vector<Value> items;
  for (const auto& a : args) items.push_back(Value::string(a));
  impl_->vars["args"] = make_list(std::move(items));
}

void Interpreter::set_limits(const Limits& limits) { impl_->limits = limits; }

int Interpreter::exit_code() const { return impl_->exit_code; }

std::vector<std::string> Interpreter::completions(std::string_view prefix) const {
  std::vector<std::string> names = impl_->variable_names();
  for (auto& f : impl_->function_names()) names.push_back(std::move(f));
  for (const auto& b : builtins()) names.emplace_back(b.name);
  for (int k = 1; k <= command_count(); ++k) names.emplace_back(Host::command_name(k));
  std::erase_if(names, [&](const std::string& n) { return n.compare(0, prefix.size(), prefix) != 0; });
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

// Null if there is no such variable. The pointer belongs to the interpreter and should not be kept
// across a run, which may replace or remove the value.
const Value* Interpreter::variable(const std::string& name) const {
  const Ref* r = impl_->lookup(name);
  return r ? r->get() : nullptr;
}

}  // namespace sarnel::lang
