#!/usr/bin/env python3
"""Writes a large synthetic reference set (plain CSV, the six tables) for the preparation benchmark.

About 20,000 diagnosis and 10,000 procedure codes, 50,000 rule rows and 200,000 trigger rows, all
made up; deterministic, so every run measures the same tables.

usage: generate_reference.py OUTPUT_FOLDER
"""
import os
import random
import sys


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    rnd = random.Random(20201)
    diagnoses = [f"{chr(65 + i // 1000 % 26)}{i % 1000:03d}" for i in range(20000)]
    procedures = [f"{chr(65 + i // 1000 % 26)}{i % 1000:03d}" for i in range(10000)]
    procedures = ["P" + p[1:] + chr(65 + i % 26) for i, p in enumerate(procedures)]
    approach = [f"Y{i:03d}" for i in range(200)]
    site = [f"Z{i:03d}" for i in range(300)]

    with open(os.path.join(out, "ValidationLists.csv"), "w") as f:
        for d in diagnoses:
            f.write(f"ICD,{d}\n")
        for p in procedures + approach + site:
            f.write(f"OPCS,{p}\n")
        for name, values in (("Age", range(0, 121)), ("SEX", (0, 1, 2, 9)), ("EpiDur", range(0, 400)),
                             ("ADMIMETH", (11, 12, 13, 21, 22, 81)), ("MAINSPEF", range(100, 900, 10))):
            for v in values:
                f.write(f"{name},{v}\n")

    rule_lists = [f"L{i:04d}" for i in range(500)]
    with open(os.path.join(out, "Lists.csv"), "w") as f:
        for a in approach:
            f.write(f"Approach,{a},\n")
        for s in site:
            f.write(f"Site,{s},\n")
        for p in procedures:
            f.write(f"ProcHier,{p},{rnd.randint(1, 9)}\n")
        for d in diagnoses:
            f.write(f"DiagHier,{d},{rnd.randint(1, 9)}\n")
        for name in rule_lists:
            pool = diagnoses if rnd.random() < 0.6 else procedures
            for code in rnd.sample(pool, 40):
                f.write(f"{name},{code},{rnd.randint(1, 4)}\n")

    types = ["DataItemInList", "DataItemInList", "AllDataItemInList", "SumListValues",
             "SumDistinctValues", "RelDataItemInList", "NextDataItemInList", "NestedDataItemInList",
             "True"]
    rules = [f"R{i:05d}" for i in range(25000)]
    with open(os.path.join(out, "RuleDefs.csv"), "w") as f:
        for name in rules:
            for _ in range(2):
                t = rnd.choice(types)
                item = rnd.choice(("Diagnosis", "Procedure", "Age", "SEX"))
                lst = "Default" if t == "True" else rnd.choice(rule_lists)
                f.write(f"{name},{t},{item},1,24,{rnd.randint(0, 3)},{lst}\n")

    sections = [("Core1", "OPCS", procedures), ("Core7", "ICD", diagnoses), ("Core3", "ICD", diagnoses),
                ("Core4", "OPCS", procedures), ("UIMG", "OPCS", procedures), ("PBC1", "HRG", diagnoses)]
    with open(os.path.join(out, "TriggerAndRulesToHrg.csv"), "w") as f:
        f.write("Section,Type,Code,EntryRule,HRG,Unused,GateRule,ErrorCode\n")
        for i in range(200000):
            section, ttype, pool = sections[i % len(sections)]
            code = pool[(i // len(sections)) % len(pool)]
            hrg = f"{chr(65 + i % 26)}{chr(65 + i // 26 % 26)}{i % 100:02d}{chr(65 + i % 5)}"
            gate = rules[(i // 7) % len(rules)]
            f.write(f"{section},{ttype},{code},{rnd.choice(rules)},{hrg},,{gate},\n")

    with open(os.path.join(out, "Combination.csv"), "w") as f:
        f.write("Code,Rule,Combined\n")
        for i in range(2000):
            f.write(f"{procedures[i]},{rules[i]},{procedures[-1 - i]}\n")

    with open(os.path.join(out, "Code.csv"), "w") as f:
        for i in range(1000):
            f.write(f"HRG6,x,UZ{i:02d}Z,Error group {i}\n")


if __name__ == "__main__":
    main()
