#pragma once

class QDropEvent;

// Drags that come from another program, a file manager above all. Their
// files are always copied: a drop answered with "move" (the file manager's
// choice while Shift is held) would let the file manager delete the user's
// original once the import has it. A drag that offers no copy is refused.
//
// A view calls takeAsCopy() before it handles a drag enter, drag move or
// drop event, and keepCopy() after it.
namespace ForeignDrops {

// Turns a proposed move from another program into a copy. False, with the
// event ignored, when the drag cannot be copied: the view then leaves it.
bool takeAsCopy(QDropEvent* event);
// The view may have answered with the proposed move again: reports a copy.
void keepCopy(QDropEvent* event);

} // namespace ForeignDrops
