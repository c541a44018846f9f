#pragma once

#include <string>
#include <unordered_map>

namespace Misc
{
    /// Named exponential moving averages (weight 1/200 per sample, starting at
    /// 0) for the server's statistics window. Owned by the server; game thread.
    class Averager
    {
    public:
        /// Folds `value` into the average kept under `name` and returns it.
        double getAverage(const std::string& name, double value);

    private:
        std::unordered_map<std::string, double> mValues;
    };
}
