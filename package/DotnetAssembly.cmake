# The C# binding compiled as the library Kavix.Runtime.dll with its XML documentation
# (Kavix.Runtime.xml), by Mono's compiler against the .NET Framework 4.7 reference
# assemblies: every warning an error, a public member without documentation (CS1591)
# included. Installed beside KavixRuntime.cs; make_nupkg.cmake packs it. Built wherever
# Mono's compiler is found, the Windows cross build included (the assembly is the same IL).
find_program(KAVIX_MCS NAMES mcs)
if(NOT KAVIX_MCS)
  message(STATUS "no mcs: Kavix.Runtime.dll is not built")
  return()
endif()
set(KAVIX_DOTNET_DIR ${PROJECT_BINARY_DIR}/dotnet CACHE INTERNAL "Kavix.Runtime.dll's folder")
set(assembly_info ${KAVIX_DOTNET_DIR}/AssemblyInfo.cs)
file(CONFIGURE OUTPUT ${assembly_info} CONTENT "using System.Reflection;
[assembly: AssemblyTitle(\"Kavix.Runtime\")]
[assembly: AssemblyProduct(\"${KAVIX_PRODUCT_NAME}\")]
[assembly: AssemblyCompany(\"${KAVIX_COMPANY_NAME}\")]
[assembly: AssemblyCopyright(\"${KAVIX_COPYRIGHT}\")]
[assembly: AssemblyVersion(\"${PROJECT_VERSION}.0\")]
[assembly: AssemblyFileVersion(\"${PROJECT_VERSION}.0\")]
[assembly: AssemblyInformationalVersion(\"${PROJECT_VERSION}\")]
")
set(binding ${PROJECT_SOURCE_DIR}/bindings/dotnet/KavixRuntime.cs)
set(outputs ${KAVIX_DOTNET_DIR}/Kavix.Runtime.dll ${KAVIX_DOTNET_DIR}/Kavix.Runtime.xml)
add_custom_command(OUTPUT ${outputs}
  COMMAND ${KAVIX_MCS} -sdk:4.7-api -target:library -langversion:7.2 -warn:4 -warnaserror+
    -nologo -doc:${KAVIX_DOTNET_DIR}/Kavix.Runtime.xml -out:${KAVIX_DOTNET_DIR}/Kavix.Runtime.dll
    ${binding} ${assembly_info}
  DEPENDS ${binding} ${assembly_info}
  COMMENT "Compiling the C# binding as Kavix.Runtime.dll"
  VERBATIM)
add_custom_target(kavix_dotnet_assembly ALL DEPENDS ${outputs})
install(FILES ${outputs} ${PROJECT_SOURCE_DIR}/bindings/dotnet/Kavix.Runtime.dll.config
  DESTINATION ${CMAKE_INSTALL_DATADIR}/KavixRuntime/dotnet COMPONENT Development)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/Kavix.Runtime.nuspec.in
  ${KAVIX_DOTNET_DIR}/Kavix.Runtime.nuspec @ONLY)
