// The text of the "Monitor Trace" window: every status line of the job, in the order logged. A line
// that begins with '.' (the wait dots, the sub-step lines) is appended as it is, every other line
// with "\r\n" after it, so the line after a '.' line runs on in the same screen line. The text lives
// as long as the program; the window shows it whenever it is open.
#pragma once

#include <cstdint>
#include <string>

// The banner that the window shows when it opens while no session runs: a blank line, a rule, the
// tool's title line and the rule again, each ending in "\r\n".
std::string MonitorBanner(const std::string& strTitleLine);

class CMonitorText {
public:
    void AppendLine(const std::string& strLine);
    // The window opens while no session runs: the banner replaces the text.
    void SetBanner(const std::string& strBanner);

    const std::string& Text() const { return m_strText; }
    // Counts the times the text was replaced rather than appended to, so that a window can tell
    // whether appending the new tail of the text is enough.
    uint64_t Generation() const { return m_nGeneration; }

private:
    std::string m_strText;
    uint64_t m_nGeneration = 0;
};

// The text as a text control shows it: "\r\n" as "\n".
std::string MonitorDisplayText(const std::string& strText);
