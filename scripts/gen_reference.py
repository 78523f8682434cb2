#!/usr/bin/env python3
"""Builds the command reference from docs/commands/<name>.md (the layout is docs/commands/README.md).

Writes the C++ tables that sarnel's help(name) and its keyword hints read, and reference.json
for other hosts and bindings. Refuses a page that does not follow the layout, so that a broken
page fails the build instead of reaching a user.

usage: gen_reference.py PAGES_DIR --cpp OUT.cpp --json OUT.json
"""
import argparse
import json
import os
import re
import sys
import textwrap

IDENT = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")
PY_KEYWORDS = {"False", "None", "True", "and", "as", "assert", "async", "await", "break", "class", "continue",
               "def", "del", "elif", "else", "except", "finally", "for", "from", "global", "if", "import", "in",
               "is", "lambda", "nonlocal", "not", "or", "pass", "raise", "return", "try", "while", "with", "yield"}
# "- `name` [optional, default 1]: text" (the brackets are optional; "[keyword]" marks a keyword
# input; a bracket may hold brackets, as in "[optional, default [1 1 1]]").
ITEM_HEAD = re.compile(r"^- `([^`]+)`")


def match_item(line):
    """(name, [flags], text) of a list item, or None."""
    m = ITEM_HEAD.match(line)
    if not m:
        return None
    rest, flags = line[m.end():], []
    while rest.startswith(" ["):
        depth, i = 0, 1
        for i in range(1, len(rest)):
            depth += {"[": 1, "]": -1}.get(rest[i], 0)
            if depth == 0:
                break
        if depth != 0:
            return None
        flags.append(rest[2:i].strip())
        rest = rest[i + 1:]
    if not rest.startswith(":"):
        return None
    return m.group(1), flags, rest[1:].strip()
HEADER = re.compile(r"^Command (\d+) · (.+)$")
WIDTH = 78


class PageError(Exception):
    pass


def split_sections(lines, name):
    """The title, the lines before the first section, and {section: lines} in order."""
    if not lines or not lines[0].startswith("# "):
        raise PageError(f"{name}: the first line must be '# {name}'")
    if lines[0][2:].strip() != name:
        raise PageError(f"{name}: the title '{lines[0][2:].strip()}' is not the file's name")
    intro, sections, current = [], {}, None
    in_code = False
    for line in lines[1:]:
        if line.startswith("```"):
            in_code = not in_code
        if not in_code and line.startswith("## "):
            current = line[3:].strip()
            if current in sections:
                raise PageError(f"{name}: section '{current}' twice")
            sections[current] = []
            continue
        (sections[current] if current else intro).append(line)
    return intro, sections


def items(lines, name, section):
    """The list items of a section: (name, flags, text), continuation lines joined."""
    out = []
    for line in lines:
        m = match_item(line)
        if m:
            out.append([m[0], m[1], m[2]])
        elif line.startswith("  ") and out and line.strip():
            out[-1][2] += " " + line.strip()
        elif line.startswith("- "):
            raise PageError(f"{name}: {section}: item '{line}' is not '- `name`: text'")
        elif line.strip() and out:
            out[-1].append(line.strip())  # a paragraph after the list: kept as trailing text
    return out


def paragraphs(lines):
    """Blocks of text: ('p', text), ('li', text), ('code', [lines]), ('h', text)."""
    blocks, para, code = [], [], None
    def flush():
        if para:
            kind = "li" if para[0].startswith("- ") else "p"
            text = " ".join(s.strip() for s in para)
            blocks.append((kind, text[2:] if kind == "li" else text))
            para.clear()
    for line in lines:
        if code is not None:
            if line.startswith("```"):
                blocks.append(("code", code))
                code = None
            else:
                code.append(line)
            continue
        if line.startswith("```"):
            flush()
            code = []
        elif line.startswith("    ") and not (para and para[0].startswith("- ")):
            flush()
            if blocks and blocks[-1][0] == "pre":
                blocks[-1][1].append(line[4:])
            else:
                blocks.append(("pre", [line[4:]]))
        elif line.startswith("### "):
            flush()
            blocks.append(("h", line[4:].strip()))
        elif not line.strip():
            flush()
        elif line.startswith("- "):
            flush()
            para.append(line)
        else:
            para.append(line)
    flush()
    return blocks


def plain(text):
    """Markdown inline marks removed for a terminal."""
    text = re.sub(r"\*\*([^*]+)\*\*", r"\1", text)
    text = re.sub(r"\[([^\]]+)\]\(([^)]+)\)", r"\1 (\2)", text)
    return text.replace("`", "")


def wrap(text, indent, hang=None):
    hang = indent if hang is None else hang
    return textwrap.fill(plain(text), WIDTH, initial_indent=indent, subsequent_indent=hang,
                         break_long_words=False, break_on_hyphens=False)


def render_blocks(blocks, indent="  ", spaced=False):
    out = []
    for i, (kind, body) in enumerate(blocks):
        # A formula block continues its sentence: no blank line around it.
        if spaced and i > 0 and kind in ("p", "h") and blocks[i - 1][0] not in ("h", "pre"):
            out.append("")
        if kind == "p":
            out.append(wrap(body, indent))
        elif kind == "li":
            out.append(wrap(body, indent + "- ", indent + "  "))
        elif kind == "h":
            out.append(indent + plain(body) + ":")
        else:
            out.extend(indent + "  " + l for l in body)
    return out


def render_items(rows, indent="  "):
    width = max([len(r[0]) for r in rows] + [6]) + 2
    out = []
    for r in rows:
        flags = " ".join(f"[{f}]" for f in r[1] if f != "keyword")
        head = (r[0] + " " * (width - len(r[0])))
        text = (flags + " " if flags else "") + r[2]
        out.append(wrap(text, indent + head, indent + " " * width))
        for extra in r[3:]:
            out.append(wrap(extra, indent + " " * width))
    return out


def parse_page(path):
    name = os.path.basename(path)[:-3]
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    intro, sec = split_sections(lines, name)
    intro_text = [l for l in intro if l.strip()]
    if len(intro_text) != 2:
        raise PageError(f"{name}: after the title come one summary line and one 'Command N · family' line")
    summary = intro_text[0].strip()
    m = HEADER.match(intro_text[1].strip())
    if not m:
        raise PageError(f"{name}: '{intro_text[1]}' is not 'Command N · family'")
    number, family = int(m.group(1)), m.group(2).strip()
    for s in ("Method", "Inputs", "Outputs", "Example"):
        if s not in sec:
            raise PageError(f"{name}: no '## {s}' section")
    unknown = set(sec) - {"Method", "Inputs", "Keywords", "Outputs", "Errors", "Example"}
    if unknown:
        raise PageError(f"{name}: unknown sections {sorted(unknown)}")

    inputs = items(sec["Inputs"], name, "Inputs")
    inputs_ignored = any("any inputs are ignored" in l.lower() for l in sec["Inputs"])
    outputs = items(sec["Outputs"], name, "Outputs")
    for kind, rows in (("input", inputs), ("output", outputs)):
        seen = set()
        for r in rows:
            if not IDENT.match(r[0]) or r[0] in PY_KEYWORDS:
                raise PageError(f"{name}: {kind} name '{r[0]}' is not a valid identifier")
            if r[0] in seen:
                raise PageError(f"{name}: {kind} name '{r[0]}' twice")
            seen.add(r[0])
        optional = [any(f.startswith("optional") for f in r[1]) for r in rows]
        if any(optional[i] and not optional[i + 1] for i in range(len(optional) - 1)):
            raise PageError(f"{name}: a required {kind} follows an optional one")

    # Keywords: "### input" then "Refused with: "message"" then the keyword items.
    keywords = []
    if "Keywords" in sec:
        current = None
        for line in sec["Keywords"]:
            if line.startswith("### "):
                current = {"input": line[4:].strip().strip("`"), "message": None, "lines": []}
                keywords.append(current)
            elif current is not None:
                current["lines"].append(line)
        for k in keywords:
            if k["input"] not in [r[0] for r in inputs]:
                raise PageError(f"{name}: keywords of '{k['input']}', which is not an input")
            for line in k["lines"]:
                mm = re.match(r'^Refused with: "(.*)"\s*$', line)
                if mm:
                    k["message"] = mm.group(1)
            if not k["message"]:
                raise PageError(f"{name}: keywords of '{k['input']}' need a 'Refused with: \"message\"' line")
            k["items"] = items([l for l in k["lines"] if not l.startswith("Refused with:")], name, "Keywords")
            if not k["items"]:
                raise PageError(f"{name}: no keyword listed for '{k['input']}'")
    for r in inputs:
        if "keyword" in r[1] and r[0] not in [k["input"] for k in keywords]:
            raise PageError(f"{name}: keyword input '{r[0]}' has no '### {r[0]}' under Keywords")

    code = [b for b in paragraphs(sec["Example"]) if b[0] == "code"]
    if len(code) != 1:
        raise PageError(f"{name}: the Example holds exactly one code block")
    example = "\n".join(code[0][1]) + "\n"
    if not re.search(r"\b" + re.escape(name) + r"\(", example) and name != "beep":
        raise PageError(f"{name}: the Example does not call {name}")

    def counted(rows):
        required = sum(1 for r in rows if not any(f.startswith("optional") for f in r[1]))
        return required, len(rows)

    min_in, max_in = counted(inputs)
    min_out, max_out = counted(outputs)
    page = dict(name=name, number=number, family=family, summary=summary, inputs=inputs, outputs=outputs,
                keywords=keywords, example=example, min_inputs=min_in, max_inputs=max_in, min_outputs=min_out,
                max_outputs=max_out, inputs_ignored=inputs_ignored, sections=sec)
    page["help"] = render_help(page)
    return page


def render_help(p):
    sec = p["sections"]
    out = [f"{p['name']} (library command {p['number']}): {p['summary']}", ""]
    out += render_blocks(paragraphs(sec["Method"]), spaced=True)
    out.append("")
    counts = lambda lo, hi: f"{lo}" if lo == hi else f"{lo} to {hi}"
    if p["inputs"]:
        out.append(f"Inputs, in order ({counts(p['min_inputs'], p['max_inputs'])}; [optional] ones may be left out from the end):")
        out += render_items(p["inputs"])
    else:
        out.append("Inputs: none.")
        out += render_blocks(paragraphs(sec["Inputs"]))
    for k in p["keywords"]:
        out.append(f"Keywords of {k['input']}:")
        out += render_items(k["items"], "  ")
        extra = [l for l in k["lines"] if l.strip() and not l.startswith("- ") and not l.startswith("  ")
                 and not l.startswith("Refused with:")]
        if extra:
            out += render_blocks(paragraphs(extra))
    if p["outputs"]:
        out.append(f"Outputs, in order ({counts(p['min_outputs'], p['max_outputs'])}; the number of names asked for is the number of outputs):")
        out += render_items(p["outputs"])
    else:
        out.append("Outputs: none.")
    if "Errors" in sec:
        out.append("Errors worth knowing:")
        out += render_blocks(paragraphs(sec["Errors"]))
    out.append("Example:")
    out += ["  " + l for l in p["example"].splitlines()]
    out.append(f"call: [out1, out2, ...] = {p['name']}(in1, in2, ...); the number of names is the number of outputs asked for")
    return "\n".join(out) + "\n"


def cpp_string(s):
    """A C++ string literal of s (adjacent literals, one per line of text)."""
    if not s:
        return '""'
    parts = []
    for line in s.splitlines(keepends=True):
        esc = line.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n").replace("\t", "\\t")
        esc = re.sub(r"\?\?", r"?\\?", esc)  # no trigraphs
        parts.append('"' + esc + '"')
    return "\n    ".join(parts)


def write_cpp(pages, path):
    out = ["// Generated by scripts/gen_reference.py from docs/commands/*.md. Do not edit.",
           '#include "reference.hpp"', "", "namespace sarnel::lang::reference {", "", "namespace {", ""]
    for i, p in enumerate(pages):
        for j, k in enumerate(p["keywords"]):
            words = ", ".join(cpp_string(r[0]) for r in k["items"])
            out.append(f"const char* const kWords{i}_{j}[] = {{{words}}};")
        if p["keywords"]:
            rows = ",\n    ".join(
                f"{{{cpp_string(k['input'])}, {cpp_string(k['message'])}, kWords{i}_{j}}}"
                for j, k in enumerate(p["keywords"]))
            out.append(f"const KeywordInput kKeywords{i}[] = {{\n    {rows}}};")
    out += ["", "const Entry kEntries[] = {"]
    for i, p in enumerate(pages):
        kw = f"kKeywords{i}" if p["keywords"] else "{}"
        out.append("    {" + ", ".join([
            cpp_string(p["name"]), str(p["number"]), cpp_string(p["family"]), cpp_string(p["summary"]),
            cpp_string(p["help"]), str(p["min_inputs"]), str(p["max_inputs"]), str(p["min_outputs"]),
            str(p["max_outputs"]), "true" if p["inputs_ignored"] else "false", cpp_string(p["example"]),
            f"std::span<const KeywordInput>({kw})" if p["keywords"] else "{}"]) + "},")
    out += ["};", "", "}  // namespace", "", "std::span<const Entry> entries() { return kEntries; }", "",
            "}  // namespace sarnel::lang::reference", ""]
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out))


def write_json(pages, path):
    commands = []
    for p in sorted(pages, key=lambda p: p["number"]):
        commands.append({
            "name": p["name"], "number": p["number"], "summary": p["summary"], "help": p["help"],
            "inputs": [{"name": r[0], "optional": any(f.startswith("optional") for f in r[1])} for r in p["inputs"]],
            "outputs": [{"name": r[0], "optional": any(f.startswith("optional") for f in r[1])} for r in p["outputs"]],
            "min_inputs": p["min_inputs"], "max_inputs": p["max_inputs"],
            "min_outputs": p["min_outputs"], "max_outputs": p["max_outputs"],
            "keywords": {k["input"]: [r[0] for r in k["items"]] for k in p["keywords"]},
        })
    with open(path, "w", encoding="utf-8") as f:
        json.dump({"commands": commands}, f, indent=1, ensure_ascii=False)
        f.write("\n")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("pages")
    ap.add_argument("--cpp", required=True)
    ap.add_argument("--json", required=True)
    a = ap.parse_args()
    names = sorted(f for f in os.listdir(a.pages) if f.endswith(".md") and f != "README.md")
    try:
        pages = [parse_page(os.path.join(a.pages, n)) for n in names]
    except PageError as e:
        sys.exit(f"gen_reference.py: docs/commands/{e}")
    numbers = [p["number"] for p in pages]
    if len(set(numbers)) != len(numbers):
        sys.exit("gen_reference.py: two pages give the same command number")
    pages.sort(key=lambda p: p["number"])
    for path in (a.cpp, a.json):
        os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    write_cpp(pages, a.cpp)
    write_json(pages, a.json)


if __name__ == "__main__":
    main()
