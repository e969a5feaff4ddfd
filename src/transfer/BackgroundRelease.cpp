#include "BackgroundRelease.h"

BackgroundRelease::BackgroundRelease()
{
    // One thread: freeing is bound by the allocator, and one core at most is taken from the window's
    // drawing, whose raster engine shares the machine's cores.
    m_pool.setMaxThreadCount(1);
}

BackgroundRelease::~BackgroundRelease()
{
    waitForDone();
}

void BackgroundRelease::waitForDone()
{
    m_pool.waitForDone();
}
