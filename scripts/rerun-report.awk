# Reads ctest logs of runs with --repeat until-pass and prints, one per line as "preset: test",
# every test that failed at first and then passed on its rerun. Set preset with -v preset=NAME.
match($0, /Test +#[0-9]+: [^ ]+ /) {
    name = substr($0, RSTART, RLENGTH)
    sub(/^Test +#[0-9]+: /, "", name)
    sub(/ $/, "", name)
    if ($0 ~ /\*\*\*/) {
        failed[name] = 1
        last[name] = "failed"
    } else if ($0 ~ / Passed /) {
        last[name] = "passed"
    }
}
END {
    for (name in last) {
        if (failed[name] && last[name] == "passed") {
            print preset ": " name
        }
    }
}
