// Checks of the SVG files the program writes: well-formedness and the parts of a document.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace sarnel_test {

// A small well-formedness check: balanced tags, quoted attributes, known entities; counts tags.
inline bool well_formed(const std::string& s, std::map<std::string, int>& tags, std::string& why) {
  std::vector<std::string> open;
  std::size_t i = 0;
  if (s.rfind("<?xml", 0) == 0) i = s.find("?>") + 2;
  while ((i = s.find_first_of("<&", i)) != std::string::npos) {
    if (s[i] == '&') {
      const std::size_t semi = s.find(';', i);
      const std::string ent = semi == std::string::npos ? "" : s.substr(i, semi - i + 1);
      if (ent != "&amp;" && ent != "&lt;" && ent != "&gt;" && ent != "&quot;" && ent != "&apos;") return why = "bad entity at " + std::to_string(i), false;
      i = semi;
      continue;
    }
    const std::size_t close = s.find('>', i);
    if (close == std::string::npos) return why = "unclosed tag", false;
    std::string tag = s.substr(i + 1, close - i - 1);
    i = close + 1;
    if (tag[0] == '/') {
      if (open.empty() || open.back() != tag.substr(1)) return why = "mismatched </" + tag.substr(1) + ">", false;
      open.pop_back();
      continue;
    }
    const bool self = tag.back() == '/';
    if (self) tag.pop_back();
    const std::string name = tag.substr(0, tag.find(' '));
    // Attributes: name="value" pairs; a quote count that is odd means a broken value.
    if (std::count(tag.begin(), tag.end(), '"') % 2 != 0 || tag.find('<') != std::string::npos) return why = "bad attributes in <" + name, false;
    ++tags[name];
    if (!self) open.push_back(name);
  }
  if (!open.empty()) return why = "unclosed <" + open.back() + ">", false;
  return true;
}

// The tag counts of a well-formed document; a test failure, and no counts, for another.
inline std::map<std::string, int> tags_of(const std::string& svg) {
  std::map<std::string, int> tags;
  std::string why;
  if (!well_formed(svg, tags, why)) {
    ADD_FAILURE() << "not well-formed: " << why;
    return {};
  }
  return tags;
}

// The values of an attribute in every element that has it, in document order.
inline std::vector<std::string> attribute_values(const std::string& svg, const std::string& name) {
  std::vector<std::string> out;
  const std::string key = " " + name + "=\"";
  for (std::size_t at = svg.find(key); at != std::string::npos; at = svg.find(key, at + 1)) {
    const std::size_t from = at + key.size();
    out.push_back(svg.substr(from, svg.find('"', from) - from));
  }
  return out;
}

// The bytes of base64 text (RFC 4648), or nothing when a character is not of the alphabet.
inline std::vector<unsigned char> from_base64(const std::string& text) {
  static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<unsigned char> out;
  unsigned acc = 0;
  int bits = 0;
  for (char c : text) {
    if (c == '=') break;
    const std::size_t v = digits.find(c);
    if (v == std::string::npos) return {};
    acc = (acc << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<unsigned char>((acc >> bits) & 0xFF));
    }
  }
  return out;
}

}  // namespace sarnel_test
