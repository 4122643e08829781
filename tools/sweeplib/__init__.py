"""The sweep's tools as one package: tools/sweep, tools/sweep-report and tools/sweep-cluster are
thin commands over it.

    record    the build record (suite.json), its programs and the programs' table format
    results   the result folder: result.json and runs.csv, loaded and written whole
    stats     the recorded runs' times per cell and their medians
    model     regions entered per run and each cell's expected time
    report    the report of result folders: content (what it says), console, markdown, gnuplot
"""
