"""The tools' files checked against their JSON Schema (formats.schema.json): a build record
(suite.json) and a sweep's result.json. A spoilt file is named by its first spoilt field, in one
line."""

import json
from pathlib import Path

import jsonschema

SCHEMA = json.loads(Path(__file__).with_name("formats.schema.json").read_text())
# A whole number is an int that is no truth value; jsonschema would also take 8.0 and refuse True only.
WHOLE_NUMBERS = jsonschema.Draft202012Validator.TYPE_CHECKER.redefine(
    "integer", lambda checker, value: isinstance(value, int) and not isinstance(value, bool))
Validator = jsonschema.validators.extend(jsonschema.Draft202012Validator, type_checker=WHOLE_NUMBERS)
VALIDATORS = {kind: Validator({**SCHEMA, "$ref": f"#/$defs/{kind}"}) for kind in ("record", "result")}
# Both kinds of file are of this format, and what a file of another format asks of its reader.
FORMAT = 1
NOUNS = {"record": "a build record", "result": "a sweep result"}
ADVICE = {"record": ": configure the build again with this checkout's CMake files", "result": ""}
# The longest message of the schema's that a line quotes.
LONGEST = 160


def parse(text):
    """The JSON text's value; NaN and Infinity, which Python's reader takes, are kept as the words,
    so that the schema names the field that holds one as no number."""
    return json.loads(text, parse_constant=str)


def shown(value):
    """A value as a line quotes it: its first 60 characters."""
    text = repr(value)
    return text if len(text) <= 60 else text[:57] + "..."


def problem(value, kind):
    """What is wrong with value as a kind ("record" or "result") in one line naming the field, or
    None."""
    error = jsonschema.exceptions.best_match(VALIDATORS[kind].iter_errors(value))
    if error is None:
        return None
    message = error.message if len(error.message) <= LONGEST else error.message[:LONGEST] + "..."
    field = "".join(map(path_step, error.absolute_path)).removeprefix(".")
    return f"{field}: {message}" if field else message


def path_step(part):
    """One step of a field's name, "runs[3].seconds" or "shares['1']", spelt here rather than by the
    validator, whose spelling differs between its versions."""
    if isinstance(part, int):
        return f"[{part}]"
    return f".{part}" if part.isidentifier() else f"[{part!r}]"


def load(path, kind, error, cross_check):
    """The file at path as a kind ("record" or "result") of this format that the schema and then
    cross_check(value) (what is wrong in one line, or None) take; error(line) when it can't be read
    or is not one, the line saying why."""
    try:
        value = parse(Path(path).read_text())
    except OSError as failure:
        raise error(f"cannot read {path}: {failure.strerror}") from None
    except (json.JSONDecodeError, UnicodeDecodeError) as failure:
        raise error(f"{path} is not {NOUNS[kind]}: {failure}") from None
    found = value.get("format") if isinstance(value, dict) else None
    if found != FORMAT:
        raise error(f"{path} has {kind} format {found!r}; this tool reads format {FORMAT}{ADVICE[kind]}")
    spoilt = problem(value, kind) or cross_check(value)
    if spoilt:
        raise error(f"{path}: {spoilt}")
    return value
