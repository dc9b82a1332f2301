#pragma once
// The application object the fuzz targets run under: the offscreen platform,
// so that no display is needed, and an error box that only records.
class TApplication;
TApplication* FuzzApplication();
