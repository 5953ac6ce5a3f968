#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <iostream>

//==============================================================================
// The module's factory as any VST3 host reads it, through the module's own exports. Only
// the few VST3 declarations needed are repeated here (the layout of the VST3 ABI on Linux).
// They live in a named namespace: in an unnamed one the compiler may conclude that no class
// implements the interface and turn the calls into calls of the pure virtual functions.
namespace Vst3
{
    struct PFactoryInfo
    {
        char vendor[64];
        char url[256];
        char email[128];
        juce::int32 flags;
    };

    struct PClassInfo
    {
        unsigned char cid[16];
        juce::int32 cardinality;
        char category[32];
        char name[64];
    };

    struct IPluginFactory
    {
        virtual juce::int32 queryInterface (const char*, void**) = 0;
        virtual juce::uint32 addRef() = 0;
        virtual juce::uint32 release() = 0;
        virtual juce::int32 getFactoryInfo (PFactoryInfo*) = 0;
        virtual juce::int32 countClasses() = 0;
        virtual juce::int32 getClassInfo (juce::int32, PClassInfo*) = 0;
    };

    constexpr juce::int32 kResultOk = 0;
    constexpr juce::int32 kManyInstances = 0x7FFFFFFF;
}

namespace
{
    using namespace Vst3;

    /** The module loaded and entered as a host does on Linux: ModuleEntry, GetPluginFactory,
        and ModuleExit when done. */
    struct LoadedModule
    {
        LoadedModule()
        {
            handle = dlopen (PELNA_VST3_BUNDLE "/Contents/x86_64-linux/Pelna.so", RTLD_NOW | RTLD_LOCAL);

            if (handle == nullptr)
                return;

            moduleEntry = reinterpret_cast<bool (*) (void*)> (dlsym (handle, "ModuleEntry"));
            moduleExit = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit"));
            getPluginFactory = reinterpret_cast<IPluginFactory* (*)()> (dlsym (handle, "GetPluginFactory"));
            entered = moduleEntry != nullptr && moduleEntry (handle);
        }

        ~LoadedModule()
        {
            if (entered && moduleExit != nullptr)
                moduleExit();

            if (handle != nullptr)
                dlclose (handle);
        }

        void* handle = nullptr;
        bool (*moduleEntry) (void*) = nullptr;
        bool (*moduleExit)() = nullptr;
        IPluginFactory* (*getPluginFactory)() = nullptr;
        bool entered = false;
    };

    juce::String hexOf (const unsigned char* bytes, size_t size)
    {
        return juce::String::toHexString (bytes, (int) size, 0).toUpperCase();
    }
}

TEST (ModuleFactory, ExportsTheLinuxEntryPointsAndTwoClasses)
{
    LoadedModule module;
    ASSERT_NE (module.handle, nullptr) << dlerror();
    ASSERT_NE (module.moduleExit, nullptr);
    ASSERT_NE (module.getPluginFactory, nullptr);
    ASSERT_TRUE (module.entered);

    auto* factory = module.getPluginFactory();
    ASSERT_NE (factory, nullptr);

    PFactoryInfo info {};
    ASSERT_EQ (factory->getFactoryInfo (&info), kResultOk);
    EXPECT_STREQ (info.vendor, "Pelna");
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");

    ASSERT_EQ (factory->countClasses(), 2);
    const char* const categories[] = { "Audio Module Class", "Component Controller Class" };

    for (juce::int32 i = 0; i < 2; ++i)
    {
        PClassInfo classInfo {};
        ASSERT_EQ (factory->getClassInfo (i, &classInfo), kResultOk);

        std::cout << "Module class " << i << ": \"" << classInfo.name << "\", category \"" << classInfo.category
                  << "\", class ID " << hexOf (classInfo.cid, sizeof (classInfo.cid)) << std::endl;

        EXPECT_STREQ (classInfo.name, "Pelna");
        EXPECT_STREQ (classInfo.category, categories[i]);
        EXPECT_EQ (classInfo.cardinality, kManyInstances);

        // The framework's class IDs carry the manufacturer code Peln and the plug-in code Pel1.
        EXPECT_TRUE (hexOf (classInfo.cid, sizeof (classInfo.cid)).endsWith ("50656C6E50656C31"));
    }

    factory->release();
}
