#pragma once
// Steps of the file-operation engine that live outside FileOpEngine.cpp.
#include "platform/shell/fileops/FileOpContext.h"

// Makes the new item of `request.newItem` in `request.destDir`, numbering
// its name while it is taken; never replaces anything.
void RunNewItem(FileOpContext& ctx, const FileOpRequest& request);

// Records in the result how the items that undoing it would act on look
// now (ItemStamp).
void TakeStamps(FileOpContext& ctx, FileOpResult& result);
// Before an undo or redo: true when every item it acts on looks as the
// operation before it left it, and the places it puts items back to are
// free. Otherwise the result is refused with a message that names the item.
bool StillAsLeft(FileOpContext& ctx, const FileOpRequest& request);

// Renames each of `request.sources` to the name of `request.newNames` at
// the same index, in its folder, as one operation; never replaces an item.
void RunBatchRename(FileOpContext& ctx, const FileOpRequest& request);

// Makes two folders alike as one operation: `request.syncTrash` goes to the
// trash, `request.restore` comes back from it, then each of
// `request.sources` is copied to `request.targets` at the same index. Undone
// (and redone) by the same kind of request: what it made goes to the trash,
// what it trashed comes back.
void RunSync(FileOpContext& ctx, const FileOpRequest& request);

// One archive named `request.newName` in `request.destDir` of
// `request.sources` (CompressStep.cpp); numbered while the name is taken.
void RunCompress(FileOpContext& ctx, const FileOpRequest& request);
