#pragma once
// The one writer's branch for locations beyond the local disk: a copy or
// move with a location on either side, and a delete, trash, rename or new
// item in a location, through GIO (g_file_copy, g_file_move ...) on the
// file-operation queue's worker, with the same progress, questions, cancel
// and results as the local engine. Local to local never comes here.
#include "platform/shell/fileops/FileOpTypes.h"

class FileOpContext;

// True when the request names a location (a URI) anywhere.
bool IsLocationOperation(const FileOpRequest& request);
void RunLocationOperation(FileOpContext& ctx, const FileOpRequest& request);
