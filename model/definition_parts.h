// The parts of a plotter definition the driver reads, each reached through the chain of the
// definition's groups; an empty pointer (or null) wherever a link of the chain is missing.
#pragma once
#include "mx_plotter_def.h"

inline MX_Smart_Pointer<MX_Plotter_Configuration> configuration_of(const MX_Plotter_Definition* definition) {
  return definition ? definition->get_plotter_configuration() : MX_Smart_Pointer<MX_Plotter_Configuration>();
}

inline MX_Smart_Pointer<MX_Plotter_Capabilities> capabilities_of(const MX_Plotter_Definition* definition) {
  return definition ? definition->get_plotter_capabilities() : MX_Smart_Pointer<MX_Plotter_Capabilities>();
}

inline MX_Smart_Pointer<MX_Media_Configuration> media_configuration_of(const MX_Plotter_Definition* definition) {
  auto configuration = configuration_of(definition);
  return configuration ? configuration->get_media_configuration() : MX_Smart_Pointer<MX_Media_Configuration>();
}

inline MX_Smart_Pointer<MX_Media_Capabilities> media_capabilities_of(const MX_Plotter_Definition* definition) {
  auto capabilities = capabilities_of(definition);
  return capabilities ? capabilities->get_media_capabilities() : MX_Smart_Pointer<MX_Media_Capabilities>();
}

inline MX_Smart_Pointer<MX_ResColorMem_Configuration> rcm_configuration_of(const MX_Plotter_Definition* definition) {
  auto configuration = configuration_of(definition);
  return configuration ? configuration->get_res_color_mem_configuration()
                       : MX_Smart_Pointer<MX_ResColorMem_Configuration>();
}

inline MX_Smart_Pointer<MX_ResColorMem_Capabilities> rcm_capabilities_of(const MX_Plotter_Definition* definition) {
  auto capabilities = capabilities_of(definition);
  return capabilities ? capabilities->get_res_color_mem_capabilities()
                      : MX_Smart_Pointer<MX_ResColorMem_Capabilities>();
}

inline MX_Smart_Pointer<MX_Custom_Configurations> custom_configuration_of(const MX_Plotter_Definition* definition) {
  auto configuration = configuration_of(definition);
  return configuration ? configuration->get_custom_configuration() : MX_Smart_Pointer<MX_Custom_Configurations>();
}

// The host's part of the shoebox; it lives as long as the definition holds its shoebox.
inline MX_Vendrak_Shoebox* host_shoebox_of(const MX_Plotter_Definition* definition) {
  auto shoebox = definition ? definition->get_shoebox() : MX_Smart_Pointer<MX_Shoebox>();
  return shoebox ? shoebox->get_vendrak_shoebox() : nullptr;
}
