# Reads the full test output that ctest keeps of a run (its LastTest.log, copied by scripts/test.sh
# to build/<preset>/ctest-<pass>-output.log) and prints, one per line as "preset: test", the tests
# of one kind, chosen with -v kind=KIND:
#   failed     its last run failed (with --repeat until-pass:2, both runs)
#   rerun      it failed and then passed on its rerun
#   skipped    it skipped itself; the line ends with the reason the test gave
#   sanitizer  its output holds a sanitizer report; one line for each report line found
# The preset is the name of the folder the file is in.
FNR == 1 {
    preset = FILENAME
    sub(/\/[^\/]*$/, "", preset)
    sub(/^.*\//, "", preset)
}
match($0, /^[0-9]+\/[0-9]+ Test: /) {
    test = preset ": " substr($0, RLENGTH + 1)
    order[test] = 1
    next
}
# GoogleTest writes "file:line: Skipped", then the test's reason.
/: Skipped$/ {
    if ((getline reason) > 0) {
        skipReason[test] = reason
    }
    next
}
/: runtime error: |(ERROR|WARNING): [A-Za-z]*Sanitizer|^SUMMARY: [A-Za-z]*Sanitizer/ {
    reports[test] = reports[test] "\n" test ": " $0
    next
}
/^Test Passed\./ {
    last[test] = "passed"
}
/^Test Failed\./ {
    last[test] = "failed"
    failedOnce[test] = 1
}
/^Skip regular expression found in output/ {
    last[test] = "skipped"
}
END {
    for (test in order) {
        if (kind == "failed" && last[test] != "passed" && last[test] != "skipped") {
            print test
        } else if (kind == "rerun" && failedOnce[test] && last[test] == "passed") {
            print test
        } else if (kind == "skipped" && last[test] == "skipped") {
            print test ": " skipReason[test]
        } else if (kind == "sanitizer" && test in reports) {
            print substr(reports[test], 2)
        }
    }
}
