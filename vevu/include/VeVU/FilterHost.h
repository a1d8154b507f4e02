#pragma once

namespace VeVU {

class Filter;

// Something filters are installed into (a player or a video output).
class FilterHost
{
public:
    virtual ~FilterHost();
    virtual bool uninstallFilter(Filter *filter) = 0;
};

} // namespace VeVU
