#pragma once
#include <QIcon>

// The up buttons' picture: a 13 x 16 yellow folder with a green arrow up.
QIcon UpFolderGlyph();
