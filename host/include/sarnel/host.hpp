// The stand-in host: the host blocks (com_, vstk_, stack_), its console, error and character
// conversion operations, and a small API to place values on its variable stack, run a command
// of libvortane through the dispatcher and read the outputs back.
//
// Only one Host may exist at a time: the blocks are process-wide, as in a real host.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#define SARNEL_API __attribute__((visibility("default")))

namespace sarnel {

// A host value: a numeric matrix (real or complex, column-major), a string matrix, a list, or a
// raw record (words as they stand, for values no well-behaved host would hold).
struct SARNEL_API Value {
  enum class Kind { Numeric, String, List, Raw };

  Kind kind = Kind::Numeric;
  int rows = 0;
  int cols = 0;
  bool complex = false;
  // Numeric, real: 0s and 1s that select where they are 1 when they index (a comparison's
  // result, say). The stack holds them as any real matrix.
  bool logical = false;
  std::vector<double> re;             // Numeric: rows*cols real parts, column-major
  std::vector<double> im;             // Numeric, complex only
  std::vector<std::string> strings;   // String: rows*cols strings, column-major
  std::vector<Value> items;           // List
  std::vector<std::int32_t> raw;      // Raw: the record's words (an even count)

  static Value matrix(int rows, int cols, std::vector<double> column_major);
  static Value matrix_rows(const std::vector<std::vector<double>>& rows);
  static Value row(std::vector<double> v);
  static Value column(std::vector<double> v);
  static Value scalar(double x);
  static Value complex_matrix(int rows, int cols, std::vector<double> re, std::vector<double> im);
  static Value string(std::string text);
  static Value string_matrix(int rows, int cols, std::vector<std::string> column_major);
  static Value list(std::vector<Value> items);
  static Value raw_record(std::vector<std::int32_t> words);

  bool is_numeric() const { return kind == Kind::Numeric; }
  bool is_string() const { return kind == Kind::String; }
  bool is_list() const { return kind == Kind::List; }
  std::size_t size() const { return static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols); }
  double at(int i, int j) const { return re[static_cast<std::size_t>(i) + static_cast<std::size_t>(rows) * j]; }
  const std::string& text() const { return strings.at(0); }

  bool operator==(const Value&) const = default;
};

// A numeric input that its caller writes straight onto the stack, with no Value in between: rows x
// cols, real or complex; `fill` writes the column-major real parts (and the imaginary parts, when
// complex; im is null otherwise) into the places the host gives it.
struct SARNEL_API NumericInput {
  int rows = 0;
  int cols = 0;
  bool complex = false;
  std::function<void(double* re, double* im)> fill;
};

// An input of Host::call_inputs: a host value, or a numeric input written in place.
using Input = std::variant<const Value*, const NumericInput*>;

// Host character codes differ from bytes (as a real host's may): this is the host's mapping.
SARNEL_API std::int32_t char_to_code(unsigned char c);
SARNEL_API unsigned char code_to_char(std::int32_t code);

// The record layout as the host stores it. Sizes in bytes (always a multiple of 8).
SARNEL_API std::size_t record_size(const Value& v);
SARNEL_API std::vector<std::int64_t> encode(const Value& v);  // the record as 8-byte stack words
SARNEL_API Value decode(const std::int64_t* words, std::size_t max_words);
// Writes the record of v straight into record_size(v) / 8 words at `words` (no intermediate copy).
SARNEL_API void encode_into(const Value& v, std::int64_t* words);
// The same for a numeric input: its header, then what its fill writes.
SARNEL_API std::size_t record_size(const NumericInput& v);
SARNEL_API void encode_into(const NumericInput& v, std::int64_t* words);

// What the host's operations received since the last take (console text, raised errors,
// misuses of the conversion operation).
SARNEL_API std::string take_console();
SARNEL_API std::vector<std::string> take_errors();

struct Result {
  std::vector<Value> outputs;        // the outputs the host found after the call
  std::vector<std::string> errors;   // messages raised through cerro, in order
  std::string console;               // text written through Cout
  int top_before = 0;                // topVar before the call (the last input)
  int top_after = 0;                 // topVar after the call
  int pushed = 0;                    // outputs the command pushed (those found in place)
  // When the command was refused for want of stack and the host could not make the room: the
  // host's line for the user, after the command's message ("needed N bytes; ..."); else empty.
  std::string hint = {};
  bool ok() const { return errors.empty(); }
};

// Progress of the commands of the process's host (the library reports it from long loops).
// begin and end bracket every call; report gives the fraction done (0 to 1, rising) and
// returns false to stop the command, which then fails with "<command>: interrupted".
class SARNEL_API Progress {
 public:
  virtual ~Progress() = default;
  virtual void begin(const char* command) { (void)command; }
  virtual bool report(double fraction) = 0;
  virtual void end() {}
};

// Installs the progress of every call (null: none, the default, which costs the library
// nothing). The object must outlive its installation.
SARNEL_API void set_progress(Progress* progress);

class SARNEL_API Host {
 public:
  static constexpr std::size_t kDefaultStackWords = std::size_t{1} << 22;  // 32 MiB
  // The address range reserved for the stack: 16 GiB, the reach of the stack's 32-bit word
  // addresses, unless the build chose a smaller one (SARNEL_STACK_RANGE_GIB). It is reserved
  // read-only when the host is loaded, which commits no memory, and made writable without a
  // commitment (pages take memory only once touched), so a stack may grow up to it at no cost.
  // The range does count against a virtual-memory limit (ulimit -v) as soon as the host is
  // loaded.
  static const std::size_t kStackRangeWords;
  // The most words the stack may have, fixed when the host is loaded: the range but for its last
  // two words (the word after the stack must have a 32-bit 1-based word address), or,
  // where the system commits memory strictly (overcommit mode 2), at most the 1 GiB it commits
  // then.
  static const std::size_t kMaxStackWords;
  static constexpr int kMaxVariables = 4096;

  // library: path of libvortane.so to load (RTLD_LOCAL, as a host loads a toolbox);
  // empty: the path the build recorded. stack_words: usable words of the stack.
  explicit Host(std::size_t stack_words = kDefaultStackWords, std::string library = {});
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Variables the host holds below a call's inputs; they must survive every call.
  void hold(const Value& v);
  std::vector<Value> held() const;
  void clear_held();
  // The host's permanent area (at the top of the stack) must survive too.
  bool permanent_intact() const;

  // Runs a command by name or number (1 ... 42) with these inputs placed as the topmost
  // variables, asking for nout outputs.
  Result call(std::string_view command, const std::vector<Value>& inputs, int nout);
  Result call(int number, const std::vector<Value>& inputs, int nout);
  // As call(number, ...), for inputs that the caller keeps elsewhere: each input is copied once,
  // straight onto the stack, and each output once, off it.
  Result call_refs(int number, const std::vector<const Value*>& inputs, int nout);
  // As call_refs, where numeric inputs may be written onto the stack by the caller (the one copy
  // of an array kept in another form, such as a Python program's).
  Result call_inputs(int number, const std::vector<Input>& inputs, int nout);

  // Number of a command name, or 0.
  static int command_number(std::string_view name);
  static const char* command_name(int number);

  // Free words between the top of the inputs and the permanent area, for stack-full tests.
  std::size_t free_words_above(const std::vector<Value>& inputs) const;

  // Room on the stack. stack_words: its usable words now. reserve: grows it to at least
  // `words` (the permanent area moves to the new top; held variables stay); false beyond
  // kMaxStackWords. Between calls only.
  std::size_t stack_words() const;
  bool reserve(std::size_t words);
  // Growth on demand, up to `limit` words (0, the default: none), and never past kMaxStackWords
  // or the machine's physical memory. A command refused for want
  // of stack before it computed anything (the library tells how many bytes its outputs needed)
  // is then called again, once the stack has grown to hold them; beyond the limit the refusal
  // comes back with its hint. A refused command has drawn no random number, so the call made
  // again gives what one call on a larger stack would have.
  void grow_up_to(std::size_t limit);
  // Asks the system for huge pages on the stack (on by default), or stops asking; pages
  // already given stay as they are. release_free_pages gives the pages above the held
  // variables back to the system.
  void use_huge_pages(bool on);
  void release_free_pages();

  // A symbol of the loaded library (for tests that call exported routines as a native caller).
  void* symbol(const char* name) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sarnel
