/*
 * Fills a G::PackageModule with three lambdas around the factory's package functions and hands it
 * to write_paste. The gates and the factory each have a Package struct of their own, so the fields
 * are copied across one by one here; a field added to both structs does not cross until its line
 * is added too.
 */
#include "paste_package.h"

#include "factory/kv_write.h"
#include "kvbase/write_gates.h"
#include "kvbase/write_paste.h"

namespace episode_paste {

namespace G = kvbase::write_gates;
namespace KW = factory::kv_write;

void use_factory_package_module() {
    G::PackageModule m;
    m.part_filename = [](long long number, long long index) {
        return KW::part_filename(static_cast<int>(number), static_cast<int>(index));
    };
    // The count of parts to read comes from the shape, not from what the folder holds. Numbers are
    // narrowed to int for the factory, so they must fit one.
    m.read_package = [](const std::filesystem::path& plan_dir, long long number, const G::Shape& shape) {
        KW::Package in =
            KW::read_package(plan_dir, static_cast<int>(number), static_cast<int>(shape.parts.size()));
        G::Package pkg;
        pkg.parts_text = std::move(in.parts_text);
        pkg.spans = std::move(in.spans);
        pkg.zones = std::move(in.zones);
        pkg.chapters = std::move(in.chapters);
        pkg.kit = std::move(in.kit);
        pkg.footage_rules = std::move(in.footage_rules);
        pkg.topic = std::move(in.topic);
        pkg.number = in.number;
        pkg.genre = std::move(in.genre);
        return pkg;
    };
    m.write_package = [](const std::filesystem::path& plan_dir, const G::Package& pkg, const G::Shape&,
                         const G::Json& plan, const G::Json& manifest, const std::string& builder_dir) {
        // `pkg` is const here, so its fields are copied where the reading side moves them.
        KW::Package out;
        out.parts_text = pkg.parts_text;
        out.spans = pkg.spans;
        out.zones = pkg.zones;
        out.chapters = pkg.chapters;
        out.kit = pkg.kit;
        out.footage_rules = pkg.footage_rules;
        out.topic = pkg.topic;
        out.number = static_cast<int>(pkg.number);
        out.genre = pkg.genre;
        out.plan = pkg.plan;
        KW::write_package(plan_dir, out, plan, manifest, builder_dir);
    };
    kvbase::write_paste::set_package_module(std::move(m));
}

}  // namespace episode_paste
