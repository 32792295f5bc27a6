#!/usr/bin/env python3
"""Checks Pixolo's message catalogues; the build runs it and fails on any fault.

  check_catalogue.py translations POT PO...
      Every message of the template POT has a translation in each PO: none
      missing, none fuzzy, none that the template no longer has, and the
      placeholders of each translation are those of its source text.
  check_catalogue.py extraction POT EXTRACTED
      The template POT holds exactly the messages just extracted from the
      sources (EXTRACTED), so that no new or changed text goes untranslated.

msgfmt --check covers the c-format placeholders of the entries xgettext
flags; this checker looks at every entry, flagged or not, for printf
placeholders (%s, %d, %1$s), Qt's (%1) and braces ({0}, {name}).
"""

import re
import sys

UPDATE_HINT = "run 'cmake --build build --target pixolo-update-po' and translate what it marks"


class Entry:
    def __init__(self):
        self.context = None
        self.msgid = None
        self.plural = None
        self.msgstr = {}  # form index -> text
        self.flags = set()
        self.line = 0

    def key(self):
        return (self.context, self.msgid, self.plural)


def unquote(text, where):
    text = text.strip()
    if len(text) < 2 or text[0] != '"' or text[-1] != '"':
        raise SyntaxError(f"{where}: expected a quoted string, found {text!r}")
    body = text[1:-1]
    escapes = {"n": "\n", "t": "\t", '"': '"', "\\": "\\", "r": "\r", "a": "\a", "b": "\b",
               "f": "\f", "v": "\v"}
    out = []
    i = 0
    while i < len(body):
        c = body[i]
        if c == "\\" and i + 1 < len(body):
            nxt = body[i + 1]
            if nxt in escapes:
                out.append(escapes[nxt])
                i += 2
                continue
            match = re.match(r"[0-7]{1,3}", body[i + 1:])
            if match:
                out.append(chr(int(match.group(0), 8)))
                i += 1 + len(match.group(0))
                continue
            raise SyntaxError(f"{where}: unknown escape \\{nxt}")
        out.append(c)
        i += 1
    return "".join(out)


def read_po(path):
    """The entries of a PO or POT file, obsolete ones (#~) left out."""
    entries = []
    entry = Entry()
    field = None  # (name, index) of the string that continuation lines extend

    def finish():
        nonlocal entry, field
        if entry.msgid is not None:
            entries.append(entry)
        entry = Entry()
        field = None

    with open(path, encoding="utf-8") as stream:
        for number, raw in enumerate(stream, 1):
            line = raw.strip()
            where = f"{path}:{number}"
            # A comment or a new msgctxt/msgid after a msgstr starts the
            # next entry, as does a blank line.
            starts_entry = line == "" or line.startswith("#") or re.match(r"msg(ctxt|id)\s", line)
            if starts_entry and entry.msgstr:
                finish()
            if line == "" or line.startswith("#~"):
                continue
            if line.startswith("#,"):
                entry.flags.update(flag.strip() for flag in line[2:].split(","))
                continue
            if line.startswith("#"):
                continue
            match = re.match(r"(msgctxt|msgid_plural|msgid|msgstr)(?:\[(\d+)\])?\s+(.*)", line)
            if match:
                name, index, rest = match.group(1), int(match.group(2) or 0), match.group(3)
                text = unquote(rest, where)
                if not entry.line:
                    entry.line = number
                if name == "msgstr":
                    entry.msgstr[index] = text
                else:
                    setattr(entry, {"msgctxt": "context", "msgid": "msgid", "msgid_plural": "plural"}[name], text)
                field = (name, index)
            elif line.startswith('"'):
                if field is None:
                    raise SyntaxError(f"{where}: a string outside any entry")
                text = unquote(line, where)
                name, index = field
                if name == "msgstr":
                    entry.msgstr[index] += text
                else:
                    attribute = {"msgctxt": "context", "msgid": "msgid", "msgid_plural": "plural"}[name]
                    setattr(entry, attribute, getattr(entry, attribute) + text)
            else:
                raise SyntaxError(f"{where}: cannot read {line!r}")
    finish()
    return entries


PRINTF = re.compile(r"%(?:(\d+)\$)?[-+ #0']*(?:\d+|\*)?(?:\.(?:\d+|\*))?(?:hh|h|ll|l|L|q|j|z|t)?([diouxXeEfFgGaAcsp%])")
QT = re.compile(r"%(\d{1,2})(?![\d$])")
BRACES = re.compile(r"\{(\w*)\}")


def placeholders(text):
    """The placeholders of a text, in a form that ignores their order."""
    printf = []
    unnumbered = 0
    rest = []
    position = 0
    for match in PRINTF.finditer(text):
        rest.append(text[position:match.start()])
        position = match.end()
        if match.group(2) == "%":
            continue
        if match.group(1):
            printf.append((int(match.group(1)), match.group(2)))
        else:
            unnumbered += 1
            printf.append((unnumbered, match.group(2)))
    rest.append(text[position:])
    rest = "".join(rest)
    qt = sorted(int(m.group(1)) for m in QT.finditer(rest))
    braces = sorted(m.group(1) for m in BRACES.finditer(rest))
    return sorted(printf), qt, braces


def describe(entry):
    context = f"[{entry.context}] " if entry.context is not None else ""
    lines = entry.msgid.split("\n", 1)
    more = "..." if len(lines) > 1 and lines[1] else ""
    return f'{context}"{lines[0]}{more}"'


def check_translations(pot_path, po_paths):
    template = [e for e in read_po(pot_path) if e.msgid != ""]
    wanted = {e.key(): e for e in template}
    faults = []
    for po_path in po_paths:
        entries = read_po(po_path)
        header = next((e for e in entries if e.msgid == "" and e.context is None), None)
        if header is None or "Plural-Forms:" not in header.msgstr.get(0, ""):
            faults.append(f"{po_path}: the header lacks Plural-Forms")
        seen = set()
        for entry in entries:
            if entry.msgid == "" and entry.context is None:
                continue
            where = f"{po_path}:{entry.line}: {describe(entry)}"
            seen.add(entry.key())
            if entry.key() not in wanted:
                faults.append(f"{where}: not in {pot_path} any more; {UPDATE_HINT}")
                continue
            if "fuzzy" in entry.flags:
                faults.append(f"{where}: fuzzy; check the translation and remove the fuzzy flag")
                continue
            forms = [entry.msgstr.get(i, "") for i in range(max(entry.msgstr.keys(), default=0) + 1)]
            if not forms or any(form == "" for form in forms):
                faults.append(f"{where}: not translated")
                continue
            if entry.plural is None:
                if placeholders(forms[0]) != placeholders(entry.msgid):
                    faults.append(f"{where}: the placeholders differ from the source text's")
            else:
                source = placeholders(entry.plural)
                if placeholders(forms[-1]) != source:
                    faults.append(f"{where}: the placeholders of the last plural form differ")
        for key, entry in wanted.items():
            if key not in seen:
                faults.append(f"{po_path}: no translation of {describe(entry)}; {UPDATE_HINT}")
    return faults


def check_extraction(pot_path, extracted_path):
    committed = {e.key() for e in read_po(pot_path) if e.msgid != ""}
    extracted = {e.key() for e in read_po(extracted_path) if e.msgid != ""}
    faults = []
    for key in sorted(extracted - committed, key=str):
        faults.append(f'{pot_path}: lacks the new text "{key[1].splitlines()[0]}"')
    for key in sorted(committed - extracted, key=str):
        faults.append(f'{pot_path}: holds a text the sources no longer have: "{key[1].splitlines()[0]}"')
    if faults:
        faults.append(f"{pot_path} is out of date: {UPDATE_HINT}")
    return faults


def main(argv):
    if len(argv) >= 3 and argv[1] == "translations":
        faults = check_translations(argv[2], argv[3:])
    elif len(argv) == 4 and argv[1] == "extraction":
        faults = check_extraction(argv[2], argv[3])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except (OSError, SyntaxError) as error:
        print(f"check_catalogue.py: {error}", file=sys.stderr)
        sys.exit(1)
