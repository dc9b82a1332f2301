#pragma once
// The shell's small system image list: small icons addressed by a system
// image index, as menu items refer to them.
#include <QIcon>

#include "platform/vcl/ImageList.h"

enum TDefaultFolderIcon { diNormalFolder, diOpenFolder, diShortCut, diLink, diUnknownFile };

// The process-wide list of small system icons (made on first use).
TImageList* SmallSysImages();
// The index of a standard icon in SmallSysImages().
int DefaultSystemImageIndex(TDefaultFolderIcon icon);
// The index of a themed icon by name, added to the list on first use.
int SystemImageIndexOf(const QString& iconName);
// The index of a file type's icon (a FileTypes number), added on first use.
int SystemImageIndexOfType(quint32 fileType);
