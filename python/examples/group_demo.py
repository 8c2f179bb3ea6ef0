"""Groups a CSV file of activity with pandas and prints the most frequent HRGs.
    PYTHONPATH=build/python python3 python/examples/group_demo.py data/demo/requests/apc.csv"""
import sys

import pandas as pd

import marrowby

grouper = marrowby.Grouper()                                  # the demo tables
episodes = pd.read_csv(sys.argv[1], dtype=str)                # texts kept as written ("01")
result = grouper.group_frame(episodes)                        # all cores
print(result.episodes["HRG"].value_counts().head(10).to_string())
print(f"{result.summary['spells']['grouped']} of {result.summary['spells']['read']} spells grouped")
print(result.spells[["SpellId", "HRG", "GroupingMethodFlag"]].head().to_string(index=False))
