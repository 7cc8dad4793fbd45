#pragma once
// Plain message boxes with the system's fixed texts. Tests replace the box with a
// recorder so that nothing modal blocks them.
#include <QString>
#include <functional>

class QWidget;

namespace TMessages {
enum class TKind { Information, Error };
using THandler = std::function<void(TKind, const QString &)>;

void ShowMessage(QWidget *parent, const QString &text);
void ShowError(QWidget *parent, const QString &text);
// Replaces the boxes (nullptr restores them).
void SetHandler(THandler handler);
} // namespace TMessages
