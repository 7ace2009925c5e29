"""Frames for the tests: the example extracts of each method, and larger ones made from them by
recombining their spells and codes (a generated workload that still looks like the examples)."""

import random
import re

import pandas

# (example file stem, method, spell key, episode order) as `make demo` groups them.
EXAMPLES = [("apc", "APC", "PROVSPNO", "EPIORDER"), ("nac", "NAC", "Spell", None),
            ("em", "EM", "Spell", None), ("acc", "ACC", "Spell", None),
            ("ncc", "NCC", "Spell", "Day"), ("pcc", "PCC", "Spell", "Day"),
            ("renal", "NRD", "Spell", None)]

_NUMBERED = re.compile(r"^(.*?)_?(\d+)$")


def read_example(source, stem):
    return pandas.read_csv(source / "examples" / (stem + ".csv"), dtype=str,
                           keep_default_na=False)


def generate(example, spell_key, spells, seed):
    """`spells` spells drawn from the example's, each under a new key, with the codes of each
    numbered column stem drawn from all the example's codes of that stem."""
    rng = random.Random(seed)
    groups = [g for _, g in example.groupby(spell_key, sort=False)]
    stems = {}
    for column in example.columns:
        match = _NUMBERED.match(column)
        if match and column != spell_key:
            stems.setdefault(match.group(1), []).append(column)
    pools = {stem: [v for c in cols for v in example[c] if v] for stem, cols in stems.items()}
    parts = []
    for number in range(spells):
        spell = groups[rng.randrange(len(groups))].copy()
        spell[spell_key] = "G%06d" % number
        for stem, columns in stems.items():
            pool = pools[stem]
            if not pool:
                continue
            for column in columns:
                spell[column] = [rng.choice(pool) if rng.random() < 0.6 else ""
                                 for _ in range(len(spell))]
        parts.append(spell)
    return pandas.concat(parts, ignore_index=True)
