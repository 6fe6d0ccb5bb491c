#pragma once

#include "sftp/FileBrowsers.h"

namespace obre {

// The window model's file browsers as a view of the window reaches them: per session the
// remote and local folders shown, per SFTP tab its attachment to a terminal's machine. The
// window's model implements it beside `WindowModel`; a view finds it with
// `windowPort<FileBrowserWindow>(model)`.
class FileBrowserWindow {
public:
    virtual FileBrowsers &files() = 0;
    virtual const FileBrowsers &files() const = 0;

protected:
    ~FileBrowserWindow() = default;
};

} // namespace obre
