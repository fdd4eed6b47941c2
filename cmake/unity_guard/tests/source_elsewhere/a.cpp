// alone-no-diagnostics
#define TWICE(value) ((value)*2) // batch-note {{defined here}}
#define LOCAL_LIMIT 3

int Helper(int value) { // batch-note {{declared here}}
    return value;
}
struct Record { // batch-note {{declared here}}
    int value;
};
int UseLimit() {
    return LOCAL_LIMIT;
}
#undef LOCAL_LIMIT

namespace {
namespace a_cpp {
int Own() {
    return 1;
}
} // namespace a_cpp
} // namespace
int UseOwn() {
    return a_cpp::Own();
}
