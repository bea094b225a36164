/*
 * Forces drags from other programs to copy: takeAsCopy rewrites a proposed move before the view
 * handles the event, and keepCopy reasserts the copy after the view has accepted it.
 */
#include "window/ForeignDrops.h"

#include <QDropEvent>

namespace ForeignDrops {

namespace {

// Another program's drag has no source object in this one.
bool isForeign(const QDropEvent* event)
{
    return event->source() == nullptr;
}

} // namespace

bool takeAsCopy(QDropEvent* event)
{
    if (!isForeign(event) || event->dropAction() == Qt::CopyAction)
        return true;
    // A foreign drag that offers no copy cannot be made into one, so it is refused here.
    if (!event->possibleActions().testFlag(Qt::CopyAction)) {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
        return false;
    }
    event->setDropAction(Qt::CopyAction);
    return true;
}

void keepCopy(QDropEvent* event)
{
    if (isForeign(event) && event->isAccepted())
        event->setDropAction(Qt::CopyAction);
}

} // namespace ForeignDrops
