#pragma once
// Hands the paste writer the build factory's package module.
namespace episode_paste {

// Registers the factory's read_package, part_filename and write_package with the paste writer.
void use_factory_package_module();

}  // namespace episode_paste
