"""The frame rules as the saver is built with them, read from pixels/FrameRules.h,
their one definition: the reload period and the frame-rate ceiling."""
import os
import re

from paths import ROOT

HEADER = os.path.join(ROOT, "pixels", "FrameRules.h")


def read_constants(text):
    """Every `constexpr TYPE kName = EXPRESSION;` in order; an expression may use
    integers, + - * / ( ) and the constants before it."""
    constants = {}
    for name, expression in re.findall(r"constexpr\s+\w+\s+(k\w+)\s*=\s*([^;]+);", text):
        terms = re.sub(r"\bk\w+\b", lambda m: str(constants[m.group(0)]), expression)
        if not re.fullmatch(r"[\d\s+\-*/()]+", terms):
            raise ValueError("%s: cannot evaluate %r" % (name, expression))
        # Integers and operators only; / divides as C++ does for them.
        constants[name] = eval(terms.replace("/", "//"), {"__builtins__": {}})
    return constants


def _rules():
    with open(HEADER) as f:
        constants = read_constants(f.read())
    try:
        return constants["kReloadPeriod"], constants["kMostFramesPerSecond"]
    except KeyError as missing:
        raise RuntimeError("%s no longer defines %s" % (HEADER, missing))


RELOAD_PERIOD, MOST_FRAMES_PER_SECOND = _rules()
