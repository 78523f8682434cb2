// Tokens and syntax tree of the sarnel language, and the parser that builds the tree.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sarnel::lang {

enum class EK { Number, String, Ident, Colon, End, Matrix, List, Range, Binary, Unary, Transpose, Index, Brace };

struct Expr;
using ExprP = std::unique_ptr<Expr>;

struct Expr {
  EK kind;
  int line = 0;
  double number = 0;
  bool imaginary = false;                // Number: the literal is number times i
  std::string text;                      // string literal, identifier, operator
  std::vector<ExprP> args;               // operands; Index/Brace: base then indices;
                                         // Range: start, stop, optional step
  std::vector<std::vector<ExprP>> rows;  // Matrix rows; List: one row
  int height = 1;                        // levels of the tree below and including this node
};

// One assignment target: a name, optionally indexed once: x, x(i), x(i, j), x{i}.
struct Target {
  std::string name;  // "~" discards an output
  bool indexed = false;
  bool brace = false;
  std::vector<ExprP> index;
  int line = 0;
};

enum class SK { Expr, Assign, If, For, While, Break, Continue, Return, Function };

struct Function;

struct Stmt {
  SK kind = SK::Expr;
  int line = 0;
  bool print = true;                 // no terminating semicolon: show the result
  ExprP expr;                        // Expr/Assign: the value; For: the range; While: the condition
  std::vector<Target> targets;       // Assign: one or more
  std::vector<ExprP> conditions;     // If: one per branch (null for else)
  std::vector<std::vector<Stmt>> bodies;  // If: one per branch; For/While: one
  std::string var;                   // For
  std::shared_ptr<Function> function;  // Function: the definition
};

// A function defined in a script: function [a, b] = name(x, y) ... end
struct Function {
  std::string name;
  std::vector<std::string> params, outputs;
  std::vector<Stmt> body;
  int line = 0;
};

struct ParseError : std::runtime_error {
  int line;
  bool at_end;  // the text ended inside a statement
  ParseError(const std::string& m, int l, bool e) : std::runtime_error(m), line(l), at_end(e) {}
};

// first_line: the number of the text's first line, for messages.
std::vector<Stmt> parse(std::string_view source, int first_line = 1);

}  // namespace sarnel::lang
