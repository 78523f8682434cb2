// What the parts of the interpreter share: its errors, value helpers, the built-in functions,
// the data files, the plots and the command documentation.
#pragma once

#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "lang.hpp"

namespace sarnel::lang {

// A language error (syntax aside); the evaluator adds the line where it happened.
struct LangError : std::runtime_error {
  int line = 0;
  explicit LangError(const std::string& m, int l = 0) : std::runtime_error(m), line(l) {}
};

// A library command reported an error through the host.
struct CommandError {
  std::string command;
  std::string console;
  std::vector<std::string> messages;
  int line = 0;
  std::vector<std::string> notes;  // lines the interpreter adds after the library's messages
};

struct ExitRequest {
  int code;
};

// The most elements (or list items) a value may hold, as zeros() allows.
inline constexpr double kMaxElements = 1e8;
// The most items a list may hold (each item is a whole value).
inline constexpr double kMaxListItems = 1e6;

// A user's number as an integer: whole and within [lo, hi], else a LangError saying what
// must be what ("exit: the status").
long long whole_number(double x, double lo, double hi, const std::string& what);

// Values.
Ref make_matrix(int rows, int cols, std::vector<double> column_major);
Ref make_scalar(double x);
Ref make_string(std::string text);
Ref make_list(std::vector<Value> items);
Ref make_logical(int rows, int cols, std::vector<double> column_major);  // of 0s and 1s
std::string dims(const Value& v);
std::string kind_name(const Value& v);
std::size_t element_count(const Value& v);  // elements of a matrix, items of a list
bool is_real_matrix(const Value& v);
const Value& real_arg(const Ref& v, const char* fn, int position);  // a real numeric matrix or error
double scalar_arg(const Ref& v, const char* fn, int position);
std::string string_arg(const Ref& v, const char* fn, int position);
bool truth(const Value& v);

// The algebra of values (algebra.cpp).
// One index of x(i, j) or x{i}: a whole dimension, or 1-based positions.
struct IndexArg {
  bool all = false;
  std::vector<double> at;
  bool mask = false;  // the positions are where a mask is 1
};
Ref unary_operation(const std::string& op, const Ref& a);               // + - !
Ref binary_operation(const std::string& op, const Ref& a, const Ref& b);  // all but && and ||
Ref transpose(const Value& v);
// Horizontal then vertical concatenation of the elements of a matrix literal.
Ref concatenate(const std::vector<std::vector<Ref>>& rows);
Ref make_range(double start, double step, double stop);
// The elements (or items) of v at these indices.
Ref index_value(const Value& v, const std::vector<IndexArg>& idx, bool brace);
// v(idx) = rhs, v{i} = rhs: grows v as needed; a failed assignment leaves v whole.
void assign_into(Value& v, const std::vector<IndexArg>& idx, const Value& rhs, bool brace);
// v(idx) = []: removes elements, rows or columns (items of a list).
void delete_from(Value& v, const std::vector<IndexArg>& idx);

std::string format_number(double x);
// "x = ..." with a final newline; a large value (over 1000 elements or items) shows its size
// and its first and last rows and columns.
void show(std::FILE* out, const std::string& name, const Value& v);
void show_bare(std::FILE* out, const Value& v);  // as disp shows it: all of it
// Throws a LangError when the run was interrupted or is past its time limit: long loops of the
// language's own functions call it now and then.
void poll();
// poll() once in 65536 steps of a loop over a value's elements.
inline void poll_at(std::size_t step) {
  if ((step & 0xFFFF) == 0xFFFF) poll();
}

// Built-in functions.
// The session's variables and functions, for the built-in functions that list or remove them.
class Workspace {
 public:
  virtual ~Workspace() = default;
  virtual std::vector<std::string> variable_names() const = 0;
  virtual std::vector<std::string> function_names() const = 0;  // the script's own functions
  // Removes the variables and functions of these names; no names: all of them but args.
  virtual void clear(const std::vector<std::string>& names) = 0;
};

struct Context {
  std::FILE* out;
  std::FILE* err;
  // A symbol of the loaded library (loading it if needed), or a LangError.
  std::function<void*(const char*)> symbol;
  CommandProbe probe;
  // Files opened with fopen, by number (from 3).
  std::map<int, std::FILE*> files;
  Workspace* workspace = nullptr;
};
using BuiltinFn = std::vector<Ref> (*)(Context&, const std::vector<Ref>& args, int nout);
struct Builtin {
  const char* name;
  BuiltinFn fn;
  int default_outputs;  // outputs of a bare call: 0 for the ones that only act
  const char* usage;
  const char* doc;
  unsigned traits = 0;  // kWritesFiles, kNamesAsText
};
// The function writes to the file system: it is refused after allow_file_writes(false).
inline constexpr unsigned kWritesFiles = 1;
// A bare name given as an argument that is no variable is passed as its text: help(bbch).
inline constexpr unsigned kNamesAsText = 2;
const Builtin* find_builtin(std::string_view name);
const std::vector<Builtin>& builtins();

// Data files and plots.
// header: the number of first lines to skip; -1: a first line that is not numeric is skipped.
Value load_matrix(const std::string& path, int header = -1);
void save_matrix(const std::string& path, const Value& v);
// Writes text to path, replacing the file; errors name the function fn and the file. Only the
// functions whose row is marked kWritesFiles call it (the evaluator checks them first).
void write_text_file(const char* fn, const std::string& path, const std::string& text);
// A LangError naming fn after allow_file_writes(false): the evaluator's check before a call of
// a function marked kWritesFiles.
void check_file_writes(const char* fn);
void write_plot(const std::string& path, const std::vector<Ref>& args);  // args after the path
// Pictures of matrices: image(file, M, ...) writes an SVG heatmap, writegif(file, M, ...) a GIF.
std::vector<Ref> builtin_image(Context& c, const std::vector<Ref>& args, int nout);
std::vector<Ref> builtin_writegif(Context& c, const std::vector<Ref>& args, int nout);

// Documentation of the library's commands.
std::string command_help(std::string_view name, const CommandProbe& probe);  // empty when there is no such command
std::string help_index(const CommandProbe& probe);
int command_outputs_of_bare_call(std::string_view name);

}  // namespace sarnel::lang
