#pragma once
// What a running program watches, read from outside through /proc.
#include <QSet>
#include <QtGlobal>

// The inodes a process watches through inotify: a pane that shows a folder
// watches it, so this tells from outside that the panes are active.
QSet<quint64> WatchedInodes(qint64 pid);
