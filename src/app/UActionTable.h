#pragma once
// The main window's action table: one row per command, in list order.
#include <QString>
#include <span>

struct TActionDef {
    const char *Name;      // object name, e.g. "acLive"
    const char *Caption;   // may be empty
    const char *Hint;      // status and tool tip; may be empty
    const char *Shortcut;  // portable key text, e.g. "Ctrl+,"; may be empty
    int Tag;
    const char *Category;  // "Convert" or empty
    bool Checkable;
};

std::span<const TActionDef> MainActionTable();

// The commands that work today; the window disables every other one and says so.
bool IsActionBuilt(const QString &name);
