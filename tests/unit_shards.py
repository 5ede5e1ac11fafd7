#!/usr/bin/env python3
"""Deals the unit tests into shards that ctest runs side by side, by the times the
suite last recorded for them (tests/unit/durations.json, from the native build's
run; tests/suite.py writes a run's own to build/test-logs/unit-durations.json):
the longest first, each to the shard with the least time so far. Prints each
shard's gtest filter on a line of its own. The shard with the least time takes,
by a negative filter, every test the others do not name, so that a test not yet
timed runs there and every test runs once.

  tests/unit_shards.py SHARDS DURATIONS.json
"""
import json
import sys


def deal(seconds, count):
    """[[test name]] of `count` shards (none empty), the longest tests first to the least loaded."""
    shards = [[] for _ in range(min(count, max(1, len(seconds))))]
    totals = [0.0] * len(shards)
    for name in sorted(seconds, key=lambda name: (-seconds[name], name)):
        least = totals.index(min(totals))
        shards[least].append(name)
        totals[least] += seconds[name]
    return shards, totals


def filters(seconds, count):
    """The gtest filter of each shard."""
    shards, totals = deal(seconds, count)
    rest = totals.index(min(totals))
    named = [name for number, shard in enumerate(shards) if number != rest for name in shard]
    return [":".join(shard) if number != rest else "-" + ":".join(named) for number, shard in enumerate(shards)]


def main():
    count, path = int(sys.argv[1]), sys.argv[2]
    with open(path) as f:
        seconds = json.load(f)
    for line in filters(seconds, count):
        print(line)


if __name__ == "__main__":
    main()
