// The chart rebuilds a convoy's route whenever its course changes: building the course curve and handing its three
// polylines to the route drawable for 40 routes of 60 points each, against copying the same points into three
// lists for each route.
#include "k2d/Src/Messages.h"

#include "RouteCurves.h"
#include "SeekarteRoute.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace
{
// Both benchmarks use the same 40 courses of 60 points, 2400 points in each pass.
constexpr int kRoutes = 40;
constexpr int kPoints = 60;

// Courses that wander across the map with corners of every kind, the same in every run.
std::vector<CRoutePoints> MakeCourses()
{
    std::vector<CRoutePoints> courses(kRoutes);
    std::uint32_t state = 12345;
    const auto next = [&state](std::int32_t range)
    {
        // A linear congruential generator with a fixed seed. The unsigned product wraps by
        // definition, and the result is taken from the upper 16 bits, so the range must stay below
        // 65536.
        state = state * 1103515245u + 12345u;
        return static_cast<std::int32_t>((state >> 16) % static_cast<std::uint32_t>(range));
    };
    for (CRoutePoints& course : courses)
    {
        std::int32_t x = 500 + next(8000), y = 500 + next(6000);
        for (int i = 0; i < kPoints; ++i)
        {
            course.Append(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
            // Each step is between -60 and 60. The 59 steps between the points move a course by at
            // most 3540, so x stays between -3040 and 12039 and fits the 16 bits it is stored in.
            x += next(121) - 60;
            y += next(121) - 60;
        }
    }
    return courses;
}

void RouteRebuild(benchmark::State& state)
{
    const std::vector<CRoutePoints> courses = MakeCourses();
    std::vector<std::unique_ptr<CSeekarteRoute>> routes;
    for (int i = 0; i < kRoutes; ++i)
        routes.push_back(std::make_unique<CSeekarteRoute>("Seekarte_Route", nullptr, -1));
    // The curve and the lists are reused for all routes, so the lists allocate only while they
    // still grow.
    CourseCurve curve;
    std::vector<POINT> lists[CourseCurve::kLists];
    for (auto _ : state)
        for (int i = 0; i < kRoutes; ++i)
        {
            curve.SetPoints(courses[static_cast<std::size_t>(i)]);
            // The count belongs to the points just set. The lists are sized to it before their
            // addresses are taken, because a resize can move their storage.
            const std::int32_t count = curve.GetLineCount();
            for (std::vector<POINT>& list : lists)
                list.resize(static_cast<std::size_t>(count));
            POINT* const out[CourseCurve::kLists] = {lists[0].data(), lists[1].data(), lists[2].data()};
            const std::int32_t n = curve.GetLines(out, count);
            routes[static_cast<std::size_t>(i)]->SetPolylines(out, n);
            // Uses the drawable's own list, so that the compiler cannot drop the work that leads
            // to it.
            benchmark::DoNotOptimize(routes[static_cast<std::size_t>(i)]->GetMoved(CourseCurve::kCentre).data());
        }
    state.counters["routes"] = kRoutes;
}
BENCHMARK(RouteRebuild)->Unit(benchmark::kMicrosecond);

void CopyPoints(benchmark::State& state)
{
    const std::vector<CRoutePoints> courses = MakeCourses();
    std::vector<POINT> lists[CourseCurve::kLists];
    for (auto _ : state)
        for (const CRoutePoints& course : courses)
        {
            for (std::vector<POINT>& list : lists)
            {
                list.resize(static_cast<std::size_t>(course.Count()));
                // Three copies of 60 points make 180 for each route and 7200 in a pass.
                for (std::int32_t p = 0; p < course.Count(); ++p)
                    list[static_cast<std::size_t>(p)] = POINT{course[p].x, course[p].y};
                benchmark::DoNotOptimize(list.data());
            }
            // Makes the compiler treat the written points as read, so the copies are really
            // stored.
            benchmark::ClobberMemory();
        }
    state.counters["routes"] = kRoutes;
}
BENCHMARK(CopyPoints)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
