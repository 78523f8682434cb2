// Lexer and recursive-descent parser of the sarnel language.
//
// Inside [ ] and { } blanks separate elements, so the lexer turns a blank between two values into
// a comma ("[1 -2]" has two elements, "[1 - 2]" one) and a line break into a row separator. A
// quote is a transpose right after a value ("x'"), otherwise it opens a string.
//
// Precedence, from loosest to tightest:  || |   && &   comparisons   a:b:c   + -   * / .* ./
// unary - + ! ~   ^ .^   postfix ( ) { } '
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>

#include "ast.hpp"
#include "lang.hpp"

namespace sarnel::lang {

namespace {

// Op covers both operators and brackets, which are told apart by their text. Newline stands for a
// line break outside every bracket, and one Eof closes the list, which the parser relies on to
// stay within bounds.
enum class T { Num, Str, Ident, Kw, Op, Newline, Eof };

struct Tok {
  T t;
  // For a string this is the decoded content without its quotes, for a number the digits without
  // an imaginary suffix, for an operator its spelling.
  std::string s;
  double num = 0;
  // Besides placing error messages, the line lets op() and statement() tell whether two tokens
  // stand on the same line.
  int line = 0;
  bool imag = false;
};

// None of these can be a variable name. The command words clear, who and help are absent, so
// "clear = 3" is an ordinary assignment; statement() recognises their command form from the tokens
// that follow.
const std::set<std::string, std::less<>> kKeywords = {"if", "elseif", "else", "end", "for", "while", "break", "continue",
                                                     "return", "function"};

// Reads the whole text in one pass. run() moves the token list out at the end, so a Lexer serves
// for one call. It holds a view, so the text must outlive that call, but the tokens own copies of
// what they need.
class Lexer {
 public:
  Lexer(std::string_view src, int first_line) : s_(src), line_(first_line) {}

  std::vector<Tok> run() {
    while (true) {
      // Whether blanks came before this token has to be kept, because inside [ ] and { } it
      // decides both the inserted commas and the meaning of a quote.
      bool space = skip_blanks();
      if (i_ >= s_.size()) break;
      const char c = s_[i_];
      // Only the innermost bracket counts. In "[f(1 -2)]" the round bracket is on top of the
      // stack, so "1 -2" is a subtraction and f gets one argument.
      const bool grouped = !nest_.empty() && (nest_.back() == '[' || nest_.back() == '{');
      if (c == '\n') {
        ++i_;
        if (nest_.empty()) {
          // Outside brackets a line break ends the statement. Inside ( ) it gives no token at all,
          // so a long argument list may run over several lines.
          push(T::Newline, "\n");
        } else if (grouped && !out_.empty() && !is_op(out_.back(), ";") && !is_op(out_.back(), "[") &&
                   !is_op(out_.back(), "{")) {
          // Left out right after ; or an opening bracket, so a matrix written one row per line
          // with a ; at each line's end gets no empty rows in between.
          push(T::Op, ";");
        }
        ++line_;
        continue;
      }
      // This must come before the token itself is read: value_end() looks at the previous token,
      // value_start() at the character ahead. Once the comma is pushed value_end() turns false,
      // which is why the quote in "[x 'a']" then opens a string.
      if (grouped && space && value_end() && value_start()) push(T::Op, ",");
      if (c == '\'' ) {
        // Outside [ ] and { } a blank makes no difference, so "x '" is still a transpose.
        if (value_end() && (!space || !grouped)) {
          ++i_;
          push(T::Op, "'");
        } else {
          single_quoted();
        }
        continue;
      }
      if (c == '"') {
        double_quoted();
        continue;
      }
      if (std::isdigit(static_cast<unsigned char>(c)) ||
          (c == '.' && i_ + 1 < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_ + 1])))) {
        number();
        continue;
      }
      if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
        std::size_t j = i_;
        while (j < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[j])) || s_[j] == '_')) ++j;
        std::string word(s_.substr(i_, j - i_));
        i_ = j;
        push(kKeywords.count(word) ? T::Kw : T::Ident, word);
        continue;
      }
      op();
    }
    // The last argument, true, says that the text ended too early and more of it could complete
    // the statement; errors that further lines cannot cure pass false.
    if (!nest_.empty()) throw ParseError(std::string("unclosed '") + nest_.back() + "'", line_, true);
    push(T::Eof, "");
    return std::move(out_);
  }

 private:
  std::string_view s_;
  std::size_t i_ = 0;
  int line_;
  // The brackets open at this point, innermost last.
  std::vector<char> nest_;
  std::vector<Tok> out_;

  static bool is_op(const Tok& t, const char* s) { return t.t == T::Op && t.s == s; }

  void push(T t, std::string s, double num = 0) { out_.push_back(Tok{t, std::move(s), num, line_}); }

  // Skips blanks, comments and continuations; true if anything was skipped.
  bool skip_blanks() {
    bool any = false;
    while (i_ < s_.size()) {
      const char c = s_[i_];
      if (c == ' ' || c == '\t' || c == '\r') {
        ++i_;
      } else if (c == '#' || c == '%' || s_.substr(i_, 2) == "//") {
        while (i_ < s_.size() && s_[i_] != '\n') ++i_;
      } else if (s_.substr(i_, 3) == "...") {
        while (i_ < s_.size() && s_[i_] != '\n') ++i_;
        // The line break is swallowed with the continuation, so neither a Newline nor a row
        // separator arises, and the line has to be counted here because run() does not see it. The
        // skipped text still counts as a blank, so elements on both sides stay separate.
        if (i_ < s_.size()) ++i_, ++line_;
      } else {
        break;
      }
      any = true;
    }
    return any;
  }

  // Whether the last token can end a value. "end" is the one keyword that does, as it stands for a
  // value within an index.
  bool value_end() const {
    if (out_.empty()) return false;
    const Tok& t = out_.back();
    if (t.t == T::Num || t.t == T::Str || t.t == T::Ident) return true;
    if (t.t == T::Kw) return t.s == "end";
    return t.t == T::Op && (t.s == ")" || t.s == "]" || t.s == "}" || t.s == "'" || t.s == ".'");
  }

  // Whether the character ahead can begin a new element; run() asks this after a blank inside [ ]
  // or { }.
  bool value_start() const {
    const char c = s_[i_];
    const char d = i_ + 1 < s_.size() ? s_[i_ + 1] : '\0';
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '\'' || c == '"' || c == '(' ||
        c == '[' || c == '{')
      return true;
    if (c == '.' && std::isdigit(static_cast<unsigned char>(d))) return true;
    // A sign starts an element when it touches what follows it: "[a -b]" has two elements, "[a -
    // b]" one.
    if (c == '+' || c == '-') return d != ' ' && d != '\t' && d != '=' && d != '\n';
    // "[a ~b]" has two elements, while "[a ~= b]" is one comparison.
    if (c == '!' || c == '~') return d != '=';
    return false;
  }

  void single_quoted() {
    const int start = line_;
    std::string text;
    ++i_;
    while (true) {
      // A string cannot cross a line break, so a missing quote is a plain error even in
      // interactive input and no further line is awaited.
      if (i_ >= s_.size() || s_[i_] == '\n') throw ParseError("unterminated string", start, false);
      if (s_[i_] == '\'') {
        // A doubled quote stands for one: 'it''s' gives it's. Backslashes have no special meaning
        // in this form.
        if (i_ + 1 < s_.size() && s_[i_ + 1] == '\'') {
          text += '\'';
          i_ += 2;
          continue;
        }
        ++i_;
        break;
      }
      text += s_[i_++];
    }
    push(T::Str, std::move(text));
  }

  void double_quoted() {
    const int start = line_;
    std::string text;
    ++i_;
    while (true) {
      if (i_ >= s_.size() || s_[i_] == '\n') throw ParseError("unterminated string", start, false);
      char c = s_[i_++];
      if (c == '"') break;
      if (c == '\\' && i_ < s_.size()) {
        const char e = s_[i_++];
        switch (e) {
          case 'n': c = '\n'; break;
          case 't': c = '\t'; break;
          case '\\': c = '\\'; break;
          case '"': c = '"'; break;
          case '\'': c = '\''; break;
          // An unknown escape keeps its backslash, so "\d" stays two characters: the backslash is
          // added here and the d by the common append below.
          default: text += '\\'; c = e; break;
        }
      }
      text += c;
    }
    push(T::Str, std::move(text));
  }

  // Finds the end of the number by hand and passes just that piece to strtod, so that the rules
  // about operators, exponents and suffixes are decided here.
  void number() {
    const char* begin = s_.data() + i_;
    std::size_t j = i_;
    while (j < s_.size() && std::isdigit(static_cast<unsigned char>(s_[j]))) ++j;
    // "1." followed by an operator such as * is the number 1 and the operator .*
    if (j < s_.size() && s_[j] == '.' &&
        !(j + 1 < s_.size() && (s_[j + 1] == '*' || s_[j + 1] == '/' || s_[j + 1] == '^' || s_[j + 1] == '\''))) {
      ++j;
      while (j < s_.size() && std::isdigit(static_cast<unsigned char>(s_[j]))) ++j;
    }
    if (j < s_.size() && (s_[j] == 'e' || s_[j] == 'E')) {
      std::size_t k = j + 1;
      if (k < s_.size() && (s_[k] == '+' || s_[k] == '-')) ++k;
      // An exponent needs at least one digit. With "2e" j stays before the e, and the check for a
      // following word character below reports a malformed number.
      if (k < s_.size() && std::isdigit(static_cast<unsigned char>(s_[k]))) {
        while (k < s_.size() && std::isdigit(static_cast<unsigned char>(s_[k]))) ++k;
        j = k;
      }
    }
    const std::string text(begin, j - i_);
    i_ = j;
    auto word_char = [&](std::size_t k) {
      return k < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[k])) || s_[k] == '_');
    };
    // 2i and 2j are imaginary numbers.
    const bool imag = i_ < s_.size() && (s_[i_] == 'i' || s_[i_] == 'j') && !word_char(i_ + 1);
    if (imag) ++i_;
    // A number must not run into a word. In "2in" the i is no suffix because a letter follows it,
    // so the text is refused instead of being split into 2 and in.
    if (word_char(i_)) throw ParseError("malformed number '" + text + s_[i_] + "'", line_, false);
    push(T::Num, text, std::strtod(text.c_str(), nullptr));
    // push() has no parameter for this flag, so it is set on the token just added.
    out_.back().imag = imag;
  }

  void op() {
    static const char* kTwo[] = {".*", "./", ".^", ".'", "==", "~=", "!=", "<=", ">=", "&&", "||"};
    // Two-character operators are tried first; otherwise "<=" would come out as "<" and "=".
    for (const char* two : kTwo) {
      if (s_.substr(i_, 2) == two) {
        i_ += 2;
        push(T::Op, two);
        return;
      }
    }
    const char c = s_[i_];
    static const std::string kOne = "+-*/^<>=!~:,;()[]{}&|";
    if (kOne.find(c) == std::string::npos)
      throw ParseError(std::string("unexpected character '") + c + "'", line_, false);
    ++i_;
    if (c == '(' || c == '[' || c == '{') nest_.push_back(c);
    if (c == ')' || c == ']' || c == '}') {
      const char open = c == ')' ? '(' : c == ']' ? '[' : '{';
      // Since each closing bracket is compared with its opening one here, the parser can later
      // pair brackets by depth alone, whatever their kind.
      if (nest_.empty() || nest_.back() != open) throw ParseError(std::string("unmatched '") + c + "'", line_, false);
      nest_.pop_back();
      // A row separator just before the closing bracket is no row.
      if (c == ']' && !out_.empty() && is_op(out_.back(), ";") && out_.back().line != line_) out_.pop_back();
    }
    push(T::Op, std::string(1, c));
  }
};

// Recursive descent over the token list: a method starts at token p_ and leaves p_ just after what
// it took. Each precedence level calls the next tighter one for its operands. The first error
// leaves by a ParseError, so no partial tree is returned.
class Parser {
 public:
  explicit Parser(std::vector<Tok> toks) : t_(std::move(toks)) {}

  std::vector<Stmt> program() {
    std::vector<Stmt> out = block();
    // block() stops at end, else and elseif without taking them. At the top level nothing has
    // opened a block for such a word, so it is an error.
    if (peek().t != T::Eof) fail("'" + peek().s + "' without a matching block");
    return out;
  }

 private:
  std::vector<Tok> t_;
  std::size_t p_ = 0;

  // Looking past the end gives the last token, Eof. This needs a list that is not empty, which
  // Lexer::run() ensures.
  const Tok& peek(std::size_t k = 0) const { return t_[std::min(p_ + k, t_.size() - 1)]; }
  bool op(const char* s, std::size_t k = 0) const { return peek(k).t == T::Op && peek(k).s == s; }
  bool kw(const char* s) const { return peek().t == T::Kw && peek().s == s; }
  // Does not move beyond Eof. The returned reference stays valid while parsing goes on, as the
  // token list no longer changes.
  const Tok& next() { return t_[p_ < t_.size() - 1 ? p_++ : p_]; }

  [[noreturn]] void fail(const std::string& m) const {
    const Tok& t = peek();
    // An error found at Eof is marked as text that ended too early.
    throw ParseError(m, t.line, t.t == T::Eof);
  }

  void expect_op(const char* s) {
    if (!op(s)) fail(std::string("expected '") + s + "'" + found());
    next();
  }

  std::string found() const {
    const Tok& t = peek();
    if (t.t == T::Eof) return " before the end of the text";
    if (t.t == T::Newline) return " before the end of the line";
    return " before '" + t.s + "'";
  }

  bool separator() const { return peek().t == T::Newline || op(";") || op(","); }

  // Statements up to (not including) end, else, elseif or the end of the text.
  std::vector<Stmt> block() {
    std::vector<Stmt> out;
    while (true) {
      while (separator()) next();
      // The closing word is left for the caller, because if_statement() needs to see which one it
      // was.
      if (peek().t == T::Eof || kw("end") || kw("else") || kw("elseif")) return out;
      out.push_back(statement());
    }
  }

  // A ; turns printing off, a comma or line break leaves it on. A closing word also ends the
  // statement but is not taken, so "if a, b end" works without a second separator.
  void end_of_statement(Stmt& s) {
    if (op(";")) {
      s.print = false;
      next();
    } else if (op(",") || peek().t == T::Newline) {
      next();
    } else if (!(peek().t == T::Eof || kw("end") || kw("else") || kw("elseif"))) {
      fail("expected the end of the statement" + found());
    }
  }

  void expect_end(const char* what, int line) {
    if (!kw("end")) {
      // At the end of the text the message names the line that opened the block, since that is
      // where the user has to look; the true marks the text as unfinished.
      if (peek().t == T::Eof) throw ParseError(std::string("'") + what + "' on line " + std::to_string(line) + " has no 'end'", peek().line, true);
      fail(std::string("expected 'end'") + found());
    }
    next();
  }

  // Index of the token closing the bracket at position i.
  std::size_t matching(std::size_t i) const {
    // One counter serves all three kinds of bracket, as the lexer has already matched them.
    int depth = 0;
    for (std::size_t k = i; k < t_.size(); ++k) {
      const Tok& t = t_[k];
      if (t.t != T::Op) continue;
      if (t.s == "(" || t.s == "[" || t.s == "{") ++depth;
      if (t.s == ")" || t.s == "]" || t.s == "}") {
        if (--depth == 0) return k;
      }
    }
    return t_.size() - 1;
  }

  // The bounds test matters because callers pass the index after a closing bracket.
  bool is_assign_at(std::size_t k) const { return k < t_.size() && t_[k].t == T::Op && t_[k].s == "="; }

  // Words that also take the command form: clear x y, who, help bbch.
  static bool command_word(const std::string& w) { return w == "clear" || w == "who" || w == "help"; }

  Stmt statement() {
    // Counts this level of nesting until the method returns. expr(), unary() and power_operand()
    // share the same counter, so statements and expressions nested in each other add up.
    Nesting guard(*this);
    Stmt s;
    s.line = peek().line;
    if (kw("if")) return if_statement();
    if (kw("function")) {
      // The guard above has already counted this statement, so 1 means the top level; a statement
      // inside a block sees at least 2.
      if (nesting_ != 1) fail("a function is defined only at the top level of a script, outside any block");
      return function_definition();
    }
    if (kw("return")) {
      s.kind = SK::Return;
      next();
      end_of_statement(s);
      return s;
    }
    // The command form needs a second word on the same line. "help bbch" builds the same tree as
    // help("bbch"), while "help" alone or "help(x)" goes on to the general cases below.
    if (peek().t == T::Ident && command_word(peek().s) && peek(1).t == T::Ident && peek(1).line == peek().line) {
      s.kind = SK::Expr;
      auto call = make(EK::Index, s.line);
      // primary() takes the command word itself, which becomes the first child, the place where
      // postfix() also puts what is being called.
      adopt(*call, call->args, primary());
      while (peek().t == T::Ident) {
        auto word = make(EK::String, peek().line);
        word->text = next().s;
        adopt(*call, call->args, std::move(word));
      }
      s.expr = std::move(call);
      end_of_statement(s);
      return s;
    }
    if (kw("for") || kw("while")) {
      const bool is_for = kw("for");
      next();
      s.kind = is_for ? SK::For : SK::While;
      if (is_for) {
        // "i = 1:3" is not an expression, so the optional brackets of "for (i = 1:3)" have to be
        // handled here; those of a while condition are simply part of its expression.
        const bool paren = op("(");
        if (paren) next();
        if (peek().t != T::Ident) fail("expected the loop variable" + found());
        s.var = next().s;
        expect_op("=");
        s.expr = expr();
        if (paren) expect_op(")");
      } else {
        s.expr = expr();
      }
      // No separator is required before the body: "while (x) y = 1, end" fits on one line, because
      // the condition ends where the next word cannot continue it.
      s.bodies.push_back(block());
      expect_end(is_for ? "for" : "while", s.line);
      end_of_statement(s);
      return s;
    }
    if (kw("break") || kw("continue")) {
      s.kind = kw("break") ? SK::Break : SK::Continue;
      next();
      end_of_statement(s);
      return s;
    }
    if (op("[")) {
      // "[a, b]" may begin an output list or a matrix expression. The token after the closing
      // bracket decides, before anything is consumed.
      const std::size_t close = matching(p_);
      if (is_assign_at(close + 1)) {
        s.kind = SK::Assign;
        next();
        while (!op("]")) {
          if (op(",")) {
            next();
            continue;
          }
          Target t;
          t.line = peek().line;
          if (peek().t == T::Ident) {
            t.name = next().s;
          } else if (op("~")) {
            next();
            // The lexer never makes an identifier of this spelling, so it cannot clash with a
            // variable's name.
            t.name = "~";
          } else {
            fail("expected a variable name in the output list" + found());
          }
          s.targets.push_back(std::move(t));
        }
        next();
        next();  // =
        s.expr = expr();
        end_of_statement(s);
        return s;
      }
    }
    if (peek().t == T::Ident) {
      std::size_t after = p_ + 1;
      // Only one index is looked at. In "x(1)(2) = 3" the token after the first closing bracket is
      // not "=", so the text is parsed as an expression and fails at the "=".
      const bool indexed = op("(", 1) || op("{", 1);
      if (indexed) after = matching(p_ + 1) + 1;
      if (is_assign_at(after)) {
        s.kind = SK::Assign;
        Target t;
        t.line = peek().line;
        t.name = next().s;
        if (indexed) {
          t.indexed = true;
          t.brace = op("{");
          const char* close = t.brace ? "}" : ")";
          next();
          // arguments() takes the closing bracket too, so the next token is the "=" that
          // is_assign_at() has already seen.
          t.index = arguments(close);
        }
        s.targets.push_back(std::move(t));
        next();  // =
        s.expr = expr();
        end_of_statement(s);
        return s;
      }
    }
    s.kind = SK::Expr;
    s.expr = expr();
    end_of_statement(s);
    return s;
  }

  // function [a, b] = name(x, y), function a = name(x), function name(x), function name
  Stmt function_definition() {
    Stmt s;
    s.kind = SK::Function;
    s.print = false;
    s.line = peek().line;
    next();
    auto f = std::make_shared<Function>();
    f->line = s.line;
    auto name = [&](const char* what) {
      if (peek().t != T::Ident) fail(std::string("expected ") + what + found());
      return next().s;
    };
    // Names, with or without commas between them, up to the closing bracket (taken too).
    auto names = [&](const char* close, const char* what) {
      std::vector<std::string> list;
      while (!op(close)) {
        if (op(",")) {
          next();
          continue;
        }
        list.push_back(name(what));
      }
      next();
      return list;
    };
    if (op("[")) {
      next();
      f->outputs = names("]", "an output name");
      expect_op("=");
      f->name = name("the function's name");
    } else {
      f->name = name("the function's name");
      // In "function a = f(x)" the name just read turns out to be the output. It is moved to the
      // outputs and the function's real name is read after the "=".
      if (op("=")) {
        next();
        f->outputs.push_back(f->name);
        f->name = name("the function's name");
      }
    }
    if (op("(")) {
      next();
      f->params = names(")", "a parameter name");
    }
    // The body runs up to the function's own end, which is required; the end of the text does not
    // close it.
    f->body = block();
    expect_end("function", s.line);
    end_of_statement(s);
    s.function = std::move(f);
    return s;
  }

  Stmt if_statement() {
    Stmt s;
    s.kind = SK::If;
    s.line = peek().line;
    next();
    s.conditions.push_back(expr());
    s.bodies.push_back(block());
    while (kw("elseif")) {
      next();
      s.conditions.push_back(expr());
      s.bodies.push_back(block());
    }
    if (kw("else")) {
      next();
      // An else has a null condition, so conditions and bodies keep the same length and the same
      // index belongs to both.
      s.conditions.push_back(nullptr);
      s.bodies.push_back(block());
    }
    expect_end("if", s.line);
    end_of_statement(s);
    return s;
  }

  // Trees and recursion are kept shallow enough for the evaluator's recursion (and the tree's
  // own destruction) to stay far from the end of the thread's stack.
  static constexpr int kMaxHeight = 2000;
  // Both bounds are needed. Brackets and signs make the parser recurse and count as nesting, while
  // a long sum such as 1+1+1+... is built by a loop: it adds no nesting, but each term makes the
  // tree one level higher.
  static constexpr int kMaxNesting = 400;
  int nesting_ = 0;

  struct Nesting {
    Parser& p;
    explicit Nesting(Parser& parser) : p(parser) {
      if (++p.nesting_ > kMaxNesting) {
        // When a constructor throws, the object's destructor does not run, so the count is taken
        // back here.
        --p.nesting_;
        p.fail("the text is nested too deeply");
      }
    }
    ~Nesting() { --p.nesting_; }
  };

  // Makes child a child of parent (appended to list, one of parent's lists).
  void adopt(Expr& parent, std::vector<ExprP>& list, ExprP child) {
    // Checked for each child before it is attached. A parent's height is one more than that of its
    // tallest child.
    if (child->height + 1 > kMaxHeight) fail("the expression is nested too deeply");
    parent.height = std::max(parent.height, child->height + 1);
    list.push_back(std::move(child));
  }

  ExprP make(EK k, int line) {
    auto e = std::make_unique<Expr>();
    e->kind = k;
    e->line = line;
    return e;
  }

  ExprP binary(std::string op_text, ExprP l, ExprP r) {
    // The line is read from the left operand before that operand is moved away.
    auto e = make(EK::Binary, l->line);
    e->text = std::move(op_text);
    adopt(*e, e->args, std::move(l));
    adopt(*e, e->args, std::move(r));
    return e;
  }

  ExprP expr() {
    Nesting guard(*this);
    return oror();
  }

  ExprP oror() {
    auto l = andand();
    while (op("||") || op("|")) {
      std::string o = next().s;
      // The tree so far becomes the left operand, so operators of one level group from the left:
      // "a || b | c" is (a || b) | c. The other binary levels work the same way.
      l = binary(o, std::move(l), andand());
    }
    return l;
  }

  ExprP andand() {
    auto l = comparison();
    while (op("&&") || op("&")) {
      std::string o = next().s;
      l = binary(o, std::move(l), comparison());
    }
    return l;
  }

  ExprP comparison() {
    auto l = range();
    while (op("==") || op("~=") || op("!=") || op("<") || op("<=") || op(">") || op(">=")) {
      std::string o = next().s;
      // Both spellings of "not equal" become one, so later stages have a single operator to
      // handle.
      if (o == "!=") o = "~=";
      l = binary(o, std::move(l), range());
    }
    return l;
  }

  // The children are start, stop and then the step if there is one: "1:2:9" is stored as 1, 9, 2,
  // so the stop has the same place in both forms. A third ":" is not taken and is left for the
  // caller to refuse.
  ExprP range() {
    auto a = additive();
    if (!op(":")) return a;
    next();
    auto b = additive();
    auto e = make(EK::Range, a->line);
    adopt(*e, e->args, std::move(a));
    if (op(":")) {
      next();
      auto c = additive();
      adopt(*e, e->args, std::move(c));  // stop
      adopt(*e, e->args, std::move(b));  // step
    } else {
      adopt(*e, e->args, std::move(b));
    }
    return e;
  }

  ExprP additive() {
    auto l = multiplicative();
    while (op("+") || op("-")) {
      std::string o = next().s;
      l = binary(o, std::move(l), multiplicative());
    }
    return l;
  }

  ExprP multiplicative() {
    auto l = unary();
    while (op("*") || op("/") || op(".*") || op("./")) {
      std::string o = next().s;
      l = binary(o, std::move(l), unary());
    }
    return l;
  }

  // A sign applies to a whole power: "-2^2" takes the minus, then reads 2^2 as its operand, giving
  // -4.
  ExprP unary() {
    Nesting guard(*this);
    if (op("-") || op("+") || op("!") || op("~")) {
      const Tok& t = next();
      auto e = make(EK::Unary, t.line);
      e->text = t.s == "~" ? "!" : t.s;
      adopt(*e, e->args, unary());
      return e;
    }
    return power();
  }

  // The right side of ^ may carry its own sign, as in "2^-1". It reads postfix() rather than
  // power(), leaving a further ^ to the loop in power().
  ExprP power_operand() {
    Nesting guard(*this);
    if (op("-") || op("+") || op("!") || op("~")) {
      const Tok& t = next();
      auto e = make(EK::Unary, t.line);
      e->text = t.s == "~" ? "!" : t.s;
      adopt(*e, e->args, power_operand());
      return e;
    }
    return postfix();
  }

  ExprP power() {
    auto l = postfix();
    // Powers group from the left: "2^3^2" is (2^3)^2, that is 64, and "2^-3^2" is (2^(-3))^2.
    while (op("^") || op(".^")) {
      std::string o = next().s;
      l = binary(o, std::move(l), power_operand());
    }
    return l;
  }

  ExprP postfix() {
    auto e = primary();
    while (true) {
      if (op("(") || op("{")) {
        const bool brace = op("{");
        const int line = next().line;
        auto call = make(brace ? EK::Brace : EK::Index, line);
        // What is indexed or called becomes the first child and the arguments follow, so "f()"
        // gives a node with one child. The loop then takes the result as the new base, which
        // allows "x(1)(2)" and "c{2}'".
        adopt(*call, call->args, std::move(e));
        for (auto& a : arguments(brace ? "}" : ")")) adopt(*call, call->args, std::move(a));
        e = std::move(call);
      } else if (op("'") || op(".'")) {
        const Tok& quote = next();
        auto t = make(EK::Transpose, quote.line);
        t->text = quote.s;  // ' also conjugates complex values, .' does not
        adopt(*t, t->args, std::move(e));
        e = std::move(t);
      } else {
        return e;
      }
    }
  }

  // Arguments up to the closing bracket (consumed); a lone ':' stands for a whole dimension.
  std::vector<ExprP> arguments(const char* close) {
    std::vector<ExprP> out;
    if (op(close)) {
      next();
      return out;
    }
    while (true) {
      // A ":" counts as a whole dimension only directly before a comma or the closing bracket, as
      // in "x(:, 1)"; elsewhere it belongs to a range.
      if (op(":") && (op(",", 1) || op(close, 1))) {
        out.push_back(make(EK::Colon, next().line));
      } else {
        out.push_back(expr());
      }
      if (op(",")) {
        // After a comma another argument must follow, so "f(1,)" fails with "expected a value
        // before ')'".
        next();
        continue;
      }
      expect_op(close);
      return out;
    }
  }

  ExprP primary() {
    const Tok& t = peek();
    switch (t.t) {
      case T::Num: {
        auto e = make(EK::Number, t.line);
        e->number = t.num;
        e->imaginary = t.imag;
        next();
        return e;
      }
      case T::Str: {
        auto e = make(EK::String, t.line);
        e->text = t.s;
        next();
        return e;
      }
      case T::Ident: {
        auto e = make(EK::Ident, t.line);
        e->text = t.s;
        next();
        return e;
      }
      case T::Kw:
        if (t.s == "end") {
          auto e = make(EK::End, t.line);
          next();
          return e;
        }
        // fail() does not return, so control cannot fall into the next case.
        fail("unexpected '" + t.s + "'");
      case T::Op:
        if (t.s == "(") {
          next();
          // Round brackets leave no node of their own; their effect is already in the shape of the
          // tree.
          auto e = expr();
          expect_op(")");
          return e;
        }
        if (t.s == "[" || t.s == "{") return group(t.s == "[");
        break;
      default:
        break;
    }
    fail("expected a value" + found());
  }

  // A matrix literal [a b; c d] or a list literal {a, b}.
  ExprP group(bool matrix) {
    auto e = make(matrix ? EK::Matrix : EK::List, peek().line);
    const char* close = matrix ? "]" : "}";
    next();
    // There is one row from the start, so "[]" has a single empty row rather than none.
    e->rows.emplace_back();
    while (!op(close)) {
      if (op(";")) {
        next();
        // In a list a ; merely separates items: "{a; b}" is one row of two, while "[a; b]" is two
        // rows of one.
        if (matrix) e->rows.emplace_back();
        continue;
      }
      if (op(",")) {
        next();
        continue;
      }
      adopt(*e, e->rows.back(), expr());
    }
    next();
    return e;
  }
};

}  // namespace

// The whole text is turned into tokens before parsing starts, so a bad character on the last line
// is reported ahead of a syntax error on the first.
std::vector<Stmt> parse(std::string_view source, int first_line) {
  Parser p(Lexer(source, first_line).run());
  return p.program();
}

// A light scan that follows the lexer's treatment of comments, strings and continuations but
// builds no tokens and reports no errors. It expects one line per call, since a comment or "..."
// ends the scan; the block and bracket counts carry over from line to line.
void StatementGauge::feed(std::string_view line) {
  // Only the latest line can leave a continuation open.
  continued_ = false;
  auto word_char = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  char last = ' ';  // the last character that is not a blank, for telling a transpose from a string
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == '#' || c == '%' || line.substr(i, 2) == "//") return;
    if (line.substr(i, 3) == "...") {
      continued_ = true;
      return;
    }
    // Strings are skipped so that words and brackets inside them do not count, as in disp("if (").
    // A single quote after a word, a closing bracket, another quote or a dot is taken as a
    // transpose.
    if (c == '"' || (c == '\'' && !(word_char(last) || last == ')' || last == ']' || last == '}' || last == '\'' || last == '.'))) {
      for (++i; i < line.size(); ++i) {
        if (c == '"' && line[i] == '\\') {
          // Steps over the escaped character, so that \" does not end the string.
          ++i;
        } else if (line[i] == c) {
          if (c == '\'' && i + 1 < line.size() && line[i + 1] == '\'') ++i;  // '' is a quote inside
          else break;
        }
      }
      last = c;
      ++i;
      continue;
    }
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      std::size_t j = i;
      while (j < line.size() && word_char(line[j])) ++j;
      const std::string_view w = line.substr(i, j - i);
      // Inside brackets "end" is an index, as in x(end), and closes no block. A block written on
      // one line, such as "if a, b, end", adds one and takes it away again.
      if (brackets_ == 0) {
        if (w == "if" || w == "for" || w == "while" || w == "function") ++blocks_;
        else if (w == "end") --blocks_;
      }
      last = line[j - 1];
      i = j;
      continue;
    }
    if (std::isdigit(static_cast<unsigned char>(c))) {
      while (i < line.size() && (word_char(line[i]) || line[i] == '.')) ++i;
      // Any digit would do here: it makes a quote that follows the number count as a transpose.
      last = '0';
      continue;
    }
    if (c == '(' || c == '[' || c == '{') ++brackets_;
    if (c == ')' || c == ']' || c == '}') --brackets_;
    if (c != ' ' && c != '\t' && c != '\r') last = c;
    ++i;
  }
}

}  // namespace sarnel::lang
