#ifndef ZOR_EVENT_LISTENER_H
#define ZOR_EVENT_LISTENER_H

#include "zor_event_export.h"

namespace zor
{
namespace event
{

class Event;

// Interface of objects that want to be told of events. The
// library calls nothing but notify and never deletes a listener.
class ZOR_EVENT_EXPORT EventListener
{
public:
    virtual void notify(Event* pEvent) = 0;
    virtual ~EventListener() = default;
};

} // namespace event
} // namespace zor

#endif
