// Numeric matrices in text files: one row a line, values separated by commas, semicolons, tabs
// or blanks, under an optional header line.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "internal.hpp"

namespace sarnel::lang {

namespace {

[[noreturn]] void bad_line(const std::string& path, long long line, const std::string& what) {
  throw LangError("load: " + path + ":" + std::to_string(line) + ": " + what);
}

// The values of one line; a comma or a semicolon separates fields, blanks separate values
// within a field.
std::vector<double> parse_line(const std::string& text, const std::string& path, long long line) {
  std::vector<double> out;
  std::size_t i = 0;
  const std::size_t n = text.size();
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  bool expect_value = false;  // right after a comma
  while (true) {
    while (i < n && blank(text[i])) ++i;
    if (i >= n) {
      if (expect_value) bad_line(path, line, "a comma without a value after it");
      return out;
    }
    if (text[i] == ',' || text[i] == ';') {
      if (out.empty() || expect_value) bad_line(path, line, "an empty field");
      expect_value = true;
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < n && !blank(text[j]) && text[j] != ',' && text[j] != ';') ++j;
    const std::string token = text.substr(i, j - i);
    char* end = nullptr;
    errno = 0;
    const double x = std::strtod(token.c_str(), &end);
    if (end == token.c_str() || *end != '\0') bad_line(path, line, "'" + token + "' is not a number");
    if (errno == ERANGE && std::isinf(x)) bad_line(path, line, "'" + token + "' is too large");
    out.push_back(x);
    expect_value = false;
    i = j;
  }
}

}  // namespace

// The longest line, and the largest file, that load reads: a file without line breaks (or
// without end, as a device) is refused instead of filling the memory.
constexpr std::size_t kMaxLoadLine = std::size_t{1} << 26;
constexpr double kMaxLoadBytes = 4294967296.0;

namespace {

// The lines of a file, each at most kMaxLoadLine long, the whole at most kMaxLoadBytes.
class LineReader {
 public:
  LineReader(std::FILE* f, const std::string& path) : f_(f), path_(path) {}
  // The next line (without its line break) into text; false at the end of the file.
  bool next(std::string& text, long long line) {
    text.clear();
    while (true) {
      if (pos_ == end_) {
        if (done_) return !text.empty();
        fill();
        continue;
      }
      const char* from = buf_ + pos_;
      const void* nl = std::memchr(from, '\n', end_ - pos_);
      const std::size_t take = nl ? static_cast<const char*>(nl) - from : end_ - pos_;
      if (text.size() + take > kMaxLoadLine)
        bad_line(path_, line, "a line longer than the " + format_number(static_cast<double>(kMaxLoadLine)) +
                                  " characters load reads");
      text.append(from, take);
      pos_ += take;
      if (nl) {
        ++pos_;
        return true;
      }
    }
  }

 private:
  void fill() {
    poll();
    pos_ = 0;
    end_ = std::fread(buf_, 1, sizeof buf_, f_);
    if (end_ < sizeof buf_) {
      if (std::ferror(f_)) throw LangError("load: error while reading '" + path_ + "': " + std::strerror(errno));
      done_ = true;
    }
    read_ += static_cast<double>(end_);
    if (read_ > kMaxLoadBytes)
      throw LangError("load: '" + path_ + "' is larger than the " + format_number(kMaxLoadBytes) + " bytes load reads");
  }

  std::FILE* f_;
  const std::string& path_;
  char buf_[1 << 16];
  std::size_t pos_ = 0, end_ = 0;
  bool done_ = false;
  double read_ = 0;
};

}  // namespace

Value load_matrix(const std::string& path, int header) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) throw LangError("load: cannot open '" + path + "': " + std::strerror(errno));
  auto reader = std::make_unique<LineReader>(file.get(), path);
  // The values row after row in one array (a vector per row would cost several times the
  // values themselves on a file of short lines); a file of 4 GB holds more lines than an int.
  std::vector<double> values_by_row;
  std::size_t rows = 0, width = 0;
  std::string text;
  long long line = 0;
  bool first_content = true;
  double values_read = 0;
  while (reader->next(text, line + 1)) {
    ++line;
    if (line <= header) continue;
    std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos || text[first] == '#' || text[first] == '%') continue;
    std::vector<double> values;
    try {
      values = parse_line(text, path, line);
    } catch (const LangError&) {
      // A header: the first line with content, when it is not numeric (it does not start as a
      // number does) and no count of lines to skip was given.
      if (first_content && header < 0 && !std::strchr("0123456789+-.", text[first])) {
        first_content = false;
        continue;
      }
      throw;
    }
    first_content = false;
    if (rows != 0 && values.size() != width)
      bad_line(path, line, std::to_string(values.size()) + " values where the rows above have " + std::to_string(width));
    values_read += static_cast<double>(values.size());
    if (values_read > kMaxElements)
      bad_line(path, line, "more than the " + format_number(kMaxElements) + " elements a value may hold");
    width = values.size();
    ++rows;
    values_by_row.insert(values_by_row.end(), values.begin(), values.end());
  }
  std::vector<double> by_column(values_by_row.size());
  for (std::size_t i = 0; i < rows; ++i)
    for (std::size_t j = 0; j < width; ++j) by_column[i + rows * j] = values_by_row[i * width + j];
  return Value::matrix(static_cast<int>(rows), static_cast<int>(width), std::move(by_column));
}

void save_matrix(const std::string& path, const Value& v) {
  if (!is_real_matrix(v)) throw LangError("save: only a real matrix can be saved, not a " + kind_name(v));
  std::string out;
  char buf[40];
  for (int i = 0; i < v.rows; ++i) {
    for (int j = 0; j < v.cols; ++j) {
      std::snprintf(buf, sizeof buf, "%.17g", v.at(i, j));
      if (j) out += ',';
      out += buf;
    }
    out += '\n';
  }
  write_text_file("save", path, out);
}

namespace {
bool g_file_writes = true;
}  // namespace

void allow_file_writes(bool allowed) { g_file_writes = allowed; }

void check_file_writes(const char* fn) {
  if (!g_file_writes) throw LangError(std::string(fn) + ": writing files is turned off in this session");
}

void write_text_file(const char* fn, const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) throw LangError(std::string(fn) + ": cannot write '" + path + "': " + std::strerror(errno));
  f << text;
  f.close();
  if (!f) throw LangError(std::string(fn) + ": error while writing '" + path + "'");
}

}  // namespace sarnel::lang
