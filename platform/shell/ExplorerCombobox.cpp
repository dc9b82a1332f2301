#include "platform/shell/ExplorerCombobox.h"

// Placeholder until browsing lands: the box exists with its settings and shows nothing.
TVirtualExplorerCombobox::TVirtualExplorerCombobox(QWidget* parent, const QString& name)
    : TControl(parent, name) {}
TVirtualExplorerCombobox::~TVirtualExplorerCombobox() = default;
void TVirtualExplorerCombobox::SetActive(bool value) { active_ = value; }
