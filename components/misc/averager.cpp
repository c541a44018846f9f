/*
 * Each sample keeps 199/200 of the named average and adds value/200 to it.
 */
#include <components/misc/averager.h>

namespace Misc
{
    double Averager::getAverage(const std::string& name, double value)
    {
        double& average = mValues[name];
        average = average - average / 200;
        average = value / 200 + average;
        return average;
    }
}
