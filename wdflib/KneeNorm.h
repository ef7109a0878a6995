#pragma once

#include "wdflib/Double2.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace wdflib
{

// The exponent p of the knee norm and q, the double nearest 1 / p. The tables below hold powers for
// exactly these two doubles, so a curve that divides by kneeNorm must take its knee from here (the
// triode stage checks its own against them when it compiles).
inline constexpr double kneeNormExponent = 2.2;
inline constexpr double kneeNormInverseExponent = 0.45454545454545453;

// (1 + z^p)^q for z >= 0 with p = kneeNormExponent and q = kneeNormInverseExponent, the two doubles
// taken as they are: the norm of the triode curve's cut-off side. 1 at z = 0, z^(p q) (about z) for
// large z, +inf at +inf, NaN for NaN and for z < 0.
//
// Over dense sweeps it stays within 1.5 ulps of the exact value and 2 ulps of
// std::pow(1 + std::pow(z, p), q), which is itself up to 1.1 ulps off and overflows to +inf above
// z = 1.8e140, where this stays finite. It calls no library function: its additions, multiplications
// and integer operations give the same result wherever doubles are IEEE binary64 and the compiler does
// not contract or reassociate. No branch depends on the data but the guard for NaN and negative z.
// The method, and why its error stays this small, are at the end of this file.
inline double kneeNorm(double z) noexcept;

// kneeNorm of each lane: lane k is bit for bit kneeNorm (lane k) for every argument, special values
// included. Both lanes run the same operations at once; the table reads are one load per lane, and
// the guard becomes a selection that is skipped while both lanes are in the domain.
inline Double2 kneeNorm(Double2 z) noexcept;

namespace kneeNormDetail
{
// A value to about 106 bits: the nearest double and the nearest double to the rest.
struct SplitDouble
{
    double high = 1.0;
    double low = 0.0;
};

inline constexpr int cellsPerOctave = 32;    // cells of [1, 2), each 1/32 wide, by the top mantissa bits
inline constexpr int fifths = 5;             // 5 p is 11 up to 8.9e-16
inline constexpr int wholeFifthOctaves = 11; // 2^(-5 p d) is taken as 2^(-11 d)
// Beyond this |exponent| w is below 2^-140, far too small to move the norm, which rounds to 1
// (times z^(p q)); the limit keeps 2^(-11 d) a normal double.
inline constexpr int largestOctave = 64;

// 2^(-p f) c^(p s) for the cell centres c = 1 + (i + 1/2) / 32, rounded, by [s = +1][f][i],
// s = -1 first. This table and nodePowers are written by tools/generate-kneenorm-tables.py from the
// constants here, and the test build checks that they are still what it writes.
inline constexpr int octaveCellCount = 2 * fifths * cellsPerOctave;
// clang-format off
inline constexpr std::array<double, octaveCellCount> octaveCellPowers = {
    // from 1 on: 2^(-2.2 f) c^-2.2, f = 0
    0x1.eed4a0066e755p-1, 0x1.ceea43522c40fp-1, 0x1.b1e882d8e3e5fp-1, 0x1.9778c69444ac5p-1,
    0x1.7f5098183811bp-1, 0x1.692fa9792c59ap-1, 0x1.54de39270ca41p-1, 0x1.422bbfbddb1c1p-1,
    0x1.30edd90cb44cbp-1, 0x1.20ff5ccc77090p-1, 0x1.123f9df4c5aadp-1, 0x1.0491c9820f69bp-1,
    0x1.efb8bdebcd6cbp-2, 0x1.d8117bfd55e2fp-2, 0x1.c2058b304f541p-2, 0x1.ad710355e7531p-2,
    0x1.9a33c97e346cep-2, 0x1.883117909958ep-2, 0x1.774f14d9bdc01p-2, 0x1.67767ce40b09ap-2,
    0x1.58925265e86f7p-2, 0x1.4a8f9c70f2fc6p-2, 0x1.3d5d2c5bab94bp-2, 0x1.30eb6b1f1a5f4p-2,
    0x1.252c2d167d88cp-2, 0x1.1a128b3a755e6p-2, 0x1.0f92c11500ae8p-2, 0x1.05a20ec967008p-2,
    0x1.f86d3d480022bp-3, 0x1.e68edb750d28cp-3, 0x1.d5986e6e1131dp-3, 0x1.c57ac3ec5021fp-3,
    // from 1 on: 2^(-2.2 f) c^-2.2, f = 1
    0x1.aec6684725ed8p-3, 0x1.92fdb1a8fef3ap-3, 0x1.79bd33975e8ddp-3, 0x1.62b98baf5c0e0p-3,
    0x1.4db1e7238d5cfp-3, 0x1.3a6e4b04dea30p-3, 0x1.28be2d77a0080p-3, 0x1.18774f4b42d1fp-3,
    0x1.0974c91e403dep-3, 0x1.f72c840abe537p-4, 0x1.dd7e8fa315a13p-4, 0x1.c5ad8569809eap-4,
    0x1.af8cfe9962c6dp-4, 0x1.9af5962f6f7cfp-4, 0x1.87c4403f70794p-4, 0x1.75d9ba86d65e5p-4,
    0x1.651a120588dfbp-4, 0x1.556c3a2c635cbp-4, 0x1.46b9b2cf4310ep-4, 0x1.38ee3a880187fp-4,
    0x1.2bf78b9eb27d7p-4, 0x1.1fc521df10282p-4, 0x1.144808071da14p-4, 0x1.0972abb2c2bafp-4,
    0x1.fe716dabd901bp-5, 0x1.eb1ddbf8f97cdp-5, 0x1.d8d6254d1db41p-5, 0x1.c78792630f69cp-5,
    0x1.b72103a80332fp-5, 0x1.a792c88968c43p-5, 0x1.98ce7b673c0c6p-5, 0x1.8ac6e192d6581p-5,
    // from 1 on: 2^(-2.2 f) c^-2.2, f = 2
    0x1.7702edfbeebe0p-5, 0x1.5ed2f3f88e475p-5, 0x1.48d7491409e4bp-5, 0x1.34ce4d15c655fp-5,
    0x1.227f91606ead2p-5, 0x1.11ba5a268d486p-5, 0x1.02546611a7343p-5, 0x1.e851dbecb49b1p-6,
    0x1.ce2fa2d0d17a2p-6, 0x1.b609cee4dc7c0p-6, 0x1.9faed92411f16p-6, 0x1.8af3111011abbp-6,
    0x1.77afcf5034c23p-6, 0x1.65c2c860fc9efp-6, 0x1.550d79bf3f068p-6, 0x1.4574ad0bc3cf7p-6,
    0x1.36e00d7c678b2p-6, 0x1.2939cc9c2d6b5p-6, 0x1.1c6e53e59f678p-6, 0x1.106c0131d14ecp-6,
    0x1.0522ec5003114p-6, 0x1.f50968c541695p-7, 0x1.e108a7b353da9p-7, 0x1.ce2bf426200cdp-7,
    0x1.bc5dd3a2e718dp-7, 0x1.ab8ab7b50ecbfp-7, 0x1.9ba0ca531fdabp-7, 0x1.8c8fc0721105ep-7,
    0x1.7e48b1f292cc1p-7, 0x1.70bdf63380925p-7, 0x1.63e304aef8baep-7, 0x1.57ac591dc822bp-7,
    // from 1 on: 2^(-2.2 f) c^-2.2, f = 3
    0x1.4677678aeb880p-7, 0x1.3168f9c9b82f3p-7, 0x1.1e45ce7bf760fp-7, 0x1.0cd4c43084eaap-7,
    0x1.f9c974ca6d010p-8, 0x1.dc968891cfa7bp-8, 0x1.c1c731a2f4e7dp-8, 0x1.a91b673abf884p-8,
    0x1.925b39cbea78ep-8, 0x1.7d55a1cfd6251p-8, 0x1.69df818c73648p-8, 0x1.57d2d056f1365p-8,
    0x1.470de7c9178e5p-8, 0x1.3772ece032c65p-8, 0x1.28e7502a19ea7p-8, 0x1.1b53611291f19p-8,
    0x1.0ea1f11fac368p-8, 0x1.02c00481c6652p-8, 0x1.ef391ba7d60cfp-9, 0x1.da506693d4d95p-9,
    0x1.c6aa37af208f3p-9, 0x1.b42d8637625e8p-9, 0x1.a2c3a61ad3f8ap-9, 0x1.925805284f3c7p-9,
    0x1.82d7f0ab804d4p-9, 0x1.7432624502122p-9, 0x1.6657d2fd84b4cp-9, 0x1.593a13ba6d213p-9,
    0x1.4ccc2a5b1c7d4p-9, 0x1.410232e16de81p-9, 0x1.35d1441eebc2ap-9, 0x1.2b2f57738a25ap-9,
    // from 1 on: 2^(-2.2 f) c^-2.2, f = 4
    0x1.1c349d8d0b21bp-9, 0x1.09dff983c26f8p-9, 0x1.f26e001a162f1p-10, 0x1.d40fe9f22e679p-10,
    0x1.b8502796b4151p-10, 0x1.9ee4db3fceda0p-10, 0x1.878df8e8da923p-10, 0x1.7213c1d762fc4p-10,
    0x1.5e45842690678p-10, 0x1.4bf891197a993p-10, 0x1.3b075fc9ea7efp-10, 0x1.2b50d3f504adep-10,
    0x1.1cb7a255a0282p-10, 0x1.0f21cd4b307efp-10, 0x1.02783592c4a14p-10, 0x1.ed4c774d1b7a0p-11,
    0x1.d732ddf8b7940p-11, 0x1.c28291bc32a00p-11, 0x1.af1de1ffba114p-11, 0x1.9cea14967ef0bp-11,
    0x1.8bcf0d372954bp-11, 0x1.7bb700bb9c71bp-11, 0x1.6c8e326773727p-11, 0x1.5e42b9be2985ap-11,
    0x1.50c44fae48147p-11, 0x1.44042208c4a41p-11, 0x1.37f4ac64eea14p-11, 0x1.2c8995b386070p-11,
    0x1.21b791e0167e5p-11, 0x1.177446f786d24p-11, 0x1.0db6355ec704dp-11, 0x1.0474a2b5542b4p-11,
    // below 1: 2^(-2.2 f) c^2.2, f = 0
    0x1.08e1f1226e7acp+0, 0x1.1b25118abcd3dp+0, 0x1.2e12b54c6df36p+0, 0x1.41abddfb6acefp+0,
    0x1.55f187437db38p+0, 0x1.6ae4a7342edf1p+0, 0x1.80862e86de4f5p+0, 0x1.96d708dfaec74p+0,
    0x1.add81d09c3c56p+0, 0x1.c58a4d2f44847p+0, 0x1.ddee770d88ba2p+0, 0x1.f7057425c8390p+0,
    0x1.08680cf54e514p+1, 0x1.15a79cf54dd42p+1, 0x1.2341d0fc246a0p+1, 0x1.31370e27cb9a2p+1,
    0x1.3f87b7dc96c3fp+1, 0x1.4e342fd5cd367p+1, 0x1.5d3cd63550d12p+1, 0x1.6ca2099263ba1p+1,
    0x1.7c6427079df6ep+1, 0x1.8c838a402226fp+1, 0x1.9d008d841f3b5p+1, 0x1.addb89c4abccdp+1,
    0x1.bf14d6a706958p+1, 0x1.d0acca8f4695ep+1, 0x1.e2a3baaa848a7p+1, 0x1.f4f9faf886890p+1,
    0x1.03d7ef2a7af2dp+2, 0x1.0d62db40136bap+2, 0x1.171dea13bc5eep+2, 0x1.21094376aab16p+2,
    // below 1: 2^(-2.2 f) c^2.2, f = 1
    0x1.cd2ff75ede3dap-3, 0x1.ecfbd59f9f464p-3, 0x1.06f84aa514147p-2, 0x1.1807fb6b430cfp-2,
    0x1.29add83a02b70p-2, 0x1.3beab746a36a3p-2, 0x1.4ebf6a212666dp-2, 0x1.622cbdecc1892p-2,
    0x1.76337b9450e1ep-2, 0x1.8ad467fb198a8p-2, 0x1.a010442a355d5p-2, 0x1.b5e7cd7af52f1p-2,
    0x1.cc5bbdbe7e748p-2, 0x1.e36ccb62e1b50p-2, 0x1.fb1ba995e099dp-2, 0x1.09b48432ca560p-1,
    0x1.162aca6f91678p-1, 0x1.22f0fc95d18bfp-1, 0x1.30076e55b05f6p-1, 0x1.3d6e7207c93b5p-1,
    0x1.4b2658b954361p-1, 0x1.592f7237a53abp-1, 0x1.678a0d1b0f4b3p-1, 0x1.763676d136ea1p-1,
    0x1.8534fba6ddb42p-1, 0x1.9485e6d13053ep-1, 0x1.a42982769f358p-1, 0x1.b42017b749ac9p-1,
    0x1.c469eeb5029eap-1, 0x1.d5074e9af532dp-1, 0x1.e5f87da4ef851p-1, 0x1.f73dc12658e2cp-1,
    // below 1: 2^(-2.2 f) c^2.2, f = 2
    0x1.917ca7010eb5fp-5, 0x1.ad2ad1b6206eap-5, 0x1.c9db6f7de75d5p-5, 0x1.e79006c29a491p-5,
    0x1.03250a7d3f07cp-4, 0x1.1305878d70e26p-4, 0x1.236a31012fba9p-4, 0x1.3453b96da0efcp-4,
    0x1.45c2cfbb69e3cp-4, 0x1.57b81f5122e9ep-4, 0x1.6a34503ae1cb5p-4, 0x1.7d38074f1f728p-4,
    0x1.90c3e65134bc4p-4, 0x1.a4d88c11a3dd1p-4, 0x1.b976948c5e12cp-4, 0x1.ce9e990530598p-4,
    0x1.e45130227d7edp-4, 0x1.fa8eee066810cp-4, 0x1.08ac323345a3cp-3, 0x1.145711512f832p-3,
    0x1.20485aec30354p-3, 0x1.2c80547d0b030p-3, 0x1.38ff426f8261fp-3, 0x1.45c5682b544f7p-3,
    0x1.52d3081cc14e6p-3, 0x1.602863bca6036p-3, 0x1.6dc5bb982ebe7p-3, 0x1.7bab4f582ba51p-3,
    0x1.89d95dc80ba59p-3, 0x1.985024dc83dc0p-3, 0x1.a70fe1b9e8a07p-3, 0x1.b618d0ba3d0e3p-3,
    // below 1: 2^(-2.2 f) c^2.2, f = 3
    0x1.5d83c13b16322p-7, 0x1.759c9f0f6fe51p-7, 0x1.8e967b30b9975p-7, 0x1.a872a97f2ee6bp-7,
    0x1.c332760fca6bep-7, 0x1.ded725905f5cfp-7, 0x1.fb61f5a4192ffp-7, 0x1.0c6a0e9c9244ap-6,
    0x1.1b97666c1650fp-6, 0x1.2b39977721dacp-6, 0x1.3b513408ddab2p-6, 0x1.4bdecba131252p-6,
    0x1.5ce2eb12c8342p-6, 0x1.6e5e1c9f2ebe1p-6, 0x1.8050e8112b22fp-6, 0x1.92bbd2d57cfb8p-6,
    0x1.a59f601221778p-6, 0x1.b8fc10bc3b65cp-6, 0x1.ccd263acb9fb1p-6, 0x1.e122d5b3d6d1dp-6,
    0x1.f5ede1ab814dcp-6, 0x1.059a004465c0dp-5, 0x1.107ad4b635704p-5, 0x1.1b99a8d92eb21p-5,
    0x1.26f6b680612e0p-5, 0x1.329236aafa65bp-5, 0x1.3e6c618afa06dp-5, 0x1.4a856e8b9337ap-5,
    0x1.56dd94574037ep-5, 0x1.637508dd8d44fp-5, 0x1.704c01589f4b8p-5, 0x1.7d62b2527a967p-5,
    // below 1: 2^(-2.2 f) c^2.2, f = 4
    0x1.30452b3327a9ap-9, 0x1.453f7a9e121a7p-9, 0x1.5afda844a0f43p-9, 0x1.7180dc07e5258p-9,
    0x1.88ca36fff76d4p-9, 0x1.a0dad3d31cc3bp-9, 0x1.b9b3c7064cac1p-9, 0x1.d3561f47c3733p-9,
    0x1.edc2e5b4355dcp-9, 0x1.047d8f0b92ec9p-8, 0x1.127fe3936b2ccp-8, 0x1.20e8ed5e19a7ap-8,
    0x1.2fb927038d113p-8, 0x1.3ef108dfa4992p-8, 0x1.4e91092921163p-8, 0x1.5e999c072fbc9p-8,
    0x1.6f0b33a5ab708p-8, 0x1.7fe640482ed95p-8, 0x1.912b305c0ec92p-8, 0x1.a2da708952491p-8,
    0x1.b4f46bc2bb955p-8, 0x1.c7798b54f38cep-8, 0x1.da6a36f4e7807p-8, 0x1.edc6d4cd67e20p-8,
    0x1.00c7e4c60a886p-7, 0x1.0ae2bc36d32d5p-7, 0x1.153421a4cb234p-7, 0x1.1fbc454e9f28ap-7,
    0x1.2a7b56cb35b77p-7, 0x1.3571850eb9f44p-7, 0x1.409efe6f6b3dep-7, 0x1.4c03f0aa35041p-7,
};
// clang-format on

constexpr std::array<double, cellsPerOctave> makeCellCentres()
{
    std::array<double, cellsPerOctave> centres{};
    for (int i = 0; i < cellsPerOctave; ++i)
        centres[(size_t)i] = 1.0 + (i + 0.5) / cellsPerOctave;
    return centres;
}
inline constexpr std::array<double, cellsPerOctave> cellCentres = makeCellCentres();

constexpr std::array<double, cellsPerOctave> makeInverseCellCentres()
{
    std::array<double, cellsPerOctave> inverses{};
    for (int i = 0; i < cellsPerOctave; ++i)
        inverses[(size_t)i] = 1.0 / cellCentres[(size_t)i];
    return inverses;
}
inline constexpr std::array<double, cellsPerOctave> inverseCellCentres = makeInverseCellCentres();

inline constexpr int nodesPerUnit = 32; // nodes k / 32 over [0, 1], which w spans
inline constexpr double nodeSpacing = 1.0 / nodesPerUnit;

// (1 + k / 32)^q, k = 0..32 (tools/generate-kneenorm-tables.py).
inline constexpr std::array<SplitDouble, nodesPerUnit + 1> nodePowers = {{
    SplitDouble{0x1.0000000000000p+0, 0.0},
    SplitDouble{0x1.039b19b6c60cap+0, -0x1.62cecdd49b4b1p-54},
    SplitDouble{0x1.072710c57a0d8p+0, -0x1.54f6e3f451f40p-55},
    SplitDouble{0x1.0aa493f045056p+0, -0x1.57ccc83f6f3ccp-54},
    SplitDouble{0x1.0e14455d7b865p+0, 0x1.58e0c405847a1p-55},
    SplitDouble{0x1.1176bbd173f1ap+0, -0x1.48e2a48bc3e4bp-54},
    SplitDouble{0x1.14cc83c3d3590p+0, 0x1.c287f871bc609p-54},
    SplitDouble{0x1.18162053e7455p+0, 0x1.5bfa1ce6b1aa8p-54},
    SplitDouble{0x1.1b540c20b41c0p+0, -0x1.c9286739b9249p-56},
    SplitDouble{0x1.1e86ba089e103p+0, -0x1.32287b9a45740p-55},
    SplitDouble{0x1.21ae95d3f4302p+0, 0x1.d5d22ab2b8e45p-54},
    SplitDouble{0x1.24cc04cd230e7p+0, -0x1.2a2e00cb256fap-55},
    SplitDouble{0x1.27df6648e925dp+0, -0x1.904692ba0d3f8p-58},
    SplitDouble{0x1.2ae914208e06ep+0, -0x1.f6cde630675fcp-55},
    SplitDouble{0x1.2de9631fd326cp+0, 0x1.fb262cde77d8fp-54},
    SplitDouble{0x1.30e0a368170d0p+0, 0x1.35287e9f9016cp-55},
    SplitDouble{0x1.33cf20c9ef6cep+0, -0x1.142005b3c2ee9p-54},
    SplitDouble{0x1.36b5231652b21p+0, -0x1.24095584ff9d4p-56},
    SplitDouble{0x1.3992ee68443f3p+0, -0x1.20f172aab9112p-54},
    SplitDouble{0x1.3c68c367d6ee1p+0, 0x1.ded5dfef22205p-54},
    SplitDouble{0x1.3f36df873e5e4p+0, -0x1.5b4f80b2ed0f0p-55},
    SplitDouble{0x1.41fd7d3a907e2p+0, 0x1.139d7178f9844p-54},
    SplitDouble{0x1.44bcd42ac4e6ep+0, 0x1.b2d785c1f2d2ap-56},
    SplitDouble{0x1.477519646e8afp+0, -0x1.82fcf297d4f29p-57},
    SplitDouble{0x1.4a267f829d7a4p+0, 0x1.070bb53dd5992p-55},
    SplitDouble{0x1.4cd136d649b84p+0, -0x1.647e42ccec2a5p-54},
    SplitDouble{0x1.4f756d8a9d09ap+0, 0x1.1b2e24368fd51p-56},
    SplitDouble{0x1.52134fc667fa2p+0, 0x1.e2701a333ed73p-54},
    SplitDouble{0x1.54ab07cb05eccp+0, 0x1.4d027e944b476p-55},
    SplitDouble{0x1.573cbe10ecac2p+0, -0x1.8bc3c7214e736p-54},
    SplitDouble{0x1.59c899621d7a8p+0, -0x1.3a7035a021a49p-55},
    SplitDouble{0x1.5c4ebef2a7f38p+0, 0x1.6a10c493d1d2bp-59},
    SplitDouble{0x1.5ecf52776a115p+0, 0x1.2b1e309299902p-54},
}};

constexpr std::array<double, nodesPerUnit + 1> makeInverseNodeBases()
{
    std::array<double, nodesPerUnit + 1> inverses{};
    for (int k = 0; k <= nodesPerUnit; ++k)
        inverses[(size_t)k] = 1.0 / (1.0 + k * nodeSpacing);
    return inverses;
}
inline constexpr std::array<double, nodesPerUnit + 1> inverseNodeBases = makeInverseNodeBases();

// The binomial coefficients a (a - 1) ... (a - k + 1) / k! of (1 + y)^a, k = 1..terms.
template <size_t terms> constexpr std::array<double, terms> makeBinomialCoefficients(double a)
{
    std::array<double, terms> coefficients{};
    double c = 1.0;
    for (size_t k = 1; k <= terms; ++k)
    {
        c *= (a - (double)(k - 1)) / (double)k;
        coefficients[k - 1] = c;
    }
    return coefficients;
}

inline constexpr size_t baseTerms = 10;
// (1 + y)^-p and (1 + y)^p, in the order of octaveCellPowers.
inline constexpr std::array<std::array<double, baseTerms>, 2> baseCoefficients = {
    makeBinomialCoefficients<baseTerms>(-kneeNormExponent),
    makeBinomialCoefficients<baseTerms>(kneeNormExponent)};

inline constexpr size_t normTerms = 8;
// (1 + y)^q.
inline constexpr std::array<double, normTerms> normCoefficients =
    makeBinomialCoefficients<normTerms>(kneeNormInverseExponent);

// The low part of the exact product a b, given its rounding high (Dekker's splitting).
constexpr double productLow(double a, double b, double high)
{
    constexpr double splitter = 134217729.0; // 2^27 + 1
    const double aBig = splitter * a;
    const double aHigh = aBig - (aBig - a);
    const double aLow = a - aHigh;
    const double bBig = splitter * b;
    const double bHigh = bBig - (bBig - b);
    const double bLow = b - bHigh;
    return ((aHigh * bHigh - high) + aHigh * bLow + aLow * bHigh) + aLow * bLow;
}

// a b - c, exactly up to its final rounding, for a b close to c.
constexpr double productExcess(double a, double b, double c)
{
    const double high = a * b;
    return (high - c) + productLow(a, b, high);
}

constexpr double ln2 = 0.6931471805599453;

// (p q - 1) ln 2, about 3.3e-17: z^(p q) = z (1 + stretchPerOctave log2 z).
inline constexpr double stretchPerOctave =
    productExcess(kneeNormExponent, kneeNormInverseExponent, 1.0) * ln2;

// The fields of a double's bits.
inline constexpr std::uint64_t magnitudeMask = 0x7fffffffffffffffull;
inline constexpr std::uint64_t fractionMask = 0x000fffffffffffffull;
inline constexpr std::uint64_t exponentOfOne = 0x3ff0000000000000ull;
inline constexpr int fractionBits = 52;
inline constexpr int exponentBias = 1023;
inline constexpr int cellBits = 5; // the top fraction bits that number the 32 cells

// A series' coefficients: b[k] gives the k-th as a double, or for two lanes each lane's own.
template <typename T> struct SeriesCoefficients;

template <> struct SeriesCoefficients<double>
{
    const double* values = baseCoefficients[0].data();

    double operator[](size_t k) const noexcept { return values[k]; }
};

// y (b[0] + b[1] y + ... + b[9] y^9), Estrin's scheme to cut the chain of dependent operations.
template <typename T> inline T baseSeriesTail(const SeriesCoefficients<T>& b, T y) noexcept
{
    const T y2 = y * y;
    const T y4 = y2 * y2;
    const T y8 = y4 * y4;
    const T low = (b[0] + b[1] * y) + y2 * (b[2] + b[3] * y);
    const T middle = (b[4] + b[5] * y) + y2 * (b[6] + b[7] * y);
    const T high = b[8] + b[9] * y;
    return y * ((low + y4 * middle) + y8 * high);
}

// y (b[0] + b[1] y + ... + b[7] y^7), the same scheme, with the same coefficients in both lanes.
template <typename T> inline T normSeriesTail(const std::array<double, normTerms>& b, T y) noexcept
{
    const T y2 = y * y;
    const T y4 = y2 * y2;
    const T low = (T(b[0]) + T(b[1]) * y) + y2 * (T(b[2]) + T(b[3]) * y);
    const T high = (T(b[4]) + T(b[5]) * y) + y2 * (T(b[6]) + T(b[7]) * y);
    return y * (low + y4 * high);
}

// What step 1 takes from z's bits and the tables: for one argument, or lane by lane for two.
template <typename T> struct CellLookup
{
    T exponent = T(0.0);          // z = 2^exponent mantissa; -1023 for zero and subnormals
    T mantissa = T(1.0);          // in [1, 2)
    T centre = T(1.0);            // of the cell the mantissa lies in
    T inverseCentre = T(1.0);     // 1 / centre
    T cellPower = T(1.0);         // 2^(-p f) centre^(p s) for z's octave and cell
    T octaveScale = T(1.0);       // 2^(-11 d)
    SeriesCoefficients<T> series; // of (1 + y)^(p s) for z's side of 1
};

// What step 2 takes from the tables for the node nearest w.
template <typename T> struct NodeLookup
{
    T node = T(0.0);        // k / 32
    T inverseBase = T(1.0); // 1 / (1 + k / 32)
    T powerHigh = T(1.0);   // (1 + k / 32)^q to 106 bits: the high double
    T powerLow = T(0.0);    // and the rest
};

// 2^n for n in [-1022, 0].
inline double powerOfTwo(int n) noexcept
{
    const std::uint64_t bits = (std::uint64_t)(n + exponentBias) << fractionBits;
    double result = 0.0;
    std::memcpy(&result, &bits, sizeof result);
    return result;
}

// Step 1's look-ups for a non-negative z; -0 is taken as 0.
inline CellLookup<double> lookUpCell(double z) noexcept
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &z, sizeof bits);
    bits &= magnitudeMask;

    const int exponent = (int)(bits >> fractionBits) - exponentBias;
    const int cell = (int)((bits >> (fractionBits - cellBits)) & (cellsPerOctave - 1));
    const int below = exponent < 0 ? 1 : 0;
    const int octaves = exponent < 0 ? -exponent : exponent;
    const int limited = octaves < largestOctave ? octaves : largestOctave;
    const int wholeFifths = limited / fifths;
    const int fifth = limited - fifths * wholeFifths;

    CellLookup<double> lookup;
    lookup.exponent = exponent;
    const std::uint64_t mantissaBits = (bits & fractionMask) | exponentOfOne;
    std::memcpy(&lookup.mantissa, &mantissaBits, sizeof lookup.mantissa);
    lookup.centre = cellCentres[(size_t)cell];
    lookup.inverseCentre = inverseCellCentres[(size_t)cell];
    lookup.cellPower = octaveCellPowers[(size_t)((below * fifths + fifth) * cellsPerOctave + cell)];
    lookup.octaveScale = powerOfTwo(-wholeFifthOctaves * wholeFifths);
    lookup.series.values = baseCoefficients[(size_t)below].data();
    return lookup;
}

// Step 2's look-ups for w in [0, 1].
inline NodeLookup<double> lookUpNode(double w) noexcept
{
    const int node = (int)(w * nodesPerUnit + 0.5);
    NodeLookup<double> lookup;
    lookup.node = node * nodeSpacing;
    lookup.inverseBase = inverseNodeBases[(size_t)node];
    lookup.powerHigh = nodePowers[(size_t)node].high;
    lookup.powerLow = nodePowers[(size_t)node].low;
    return lookup;
}

#if WDFLIB_DOUBLE2_SSE2
// Coefficients for two lanes as aligned pairs, lane 0's first.
using LanePair = std::array<double, 2>;

template <> struct SeriesCoefficients<Double2>
{
    const LanePair* pairs = nullptr;

    Double2 operator[](size_t k) const noexcept { return Double2(_mm_load_pd(pairs[k].data())); }
};

// baseCoefficients for two lanes: [sides][k] holds each lane's k-th coefficient, bit j of sides being
// set when lane j lies below 1.
constexpr std::array<std::array<LanePair, baseTerms>, 4> makeBaseCoefficientPairs()
{
    std::array<std::array<LanePair, baseTerms>, 4> pairs{};
    for (size_t sides = 0; sides < 4; ++sides)
        for (size_t k = 0; k < baseTerms; ++k)
        {
            pairs[sides][k][0] = baseCoefficients[sides & 1][k];
            pairs[sides][k][1] = baseCoefficients[sides >> 1][k];
        }
    return pairs;
}
alignas(16) inline constexpr std::array<std::array<LanePair, baseTerms>, 4> baseCoefficientPairs =
    makeBaseCoefficientPairs();

inline __m128i laneConstant(std::uint64_t value) noexcept
{
    return _mm_set1_epi64x((long long)value);
}

// One double from each of two places, as the two lanes.
inline Double2 loadLanes(const double* lane0, const double* lane1) noexcept
{
    return Double2(_mm_loadh_pd(_mm_load_sd(lane0), lane1));
}

// Step 1's look-ups for two lanes of any bits, each as lookUpCell (double) takes |z|.
inline CellLookup<Double2> lookUpCell(Double2 z) noexcept
{
    const __m128i bits = _mm_and_si128(_mm_castpd_si128(z.lanes()), laneConstant(magnitudeMask));

    // The integers of the octave live in the low 32 bits of each 64-bit lane, whose high bits stay 0,
    // so 32-bit operations act on them lane by lane.
    const __m128i exponent =
        _mm_sub_epi32(_mm_srli_epi64(bits, fractionBits), laneConstant((std::uint64_t)exponentBias));
    const __m128i below = _mm_cmplt_epi32(exponent, _mm_setzero_si128());
    const __m128i octaves = _mm_sub_epi32(_mm_xor_si128(exponent, below), below);
    const __m128i beyond = _mm_cmpgt_epi32(octaves, laneConstant(largestOctave));
    const __m128i limited =
        _mm_or_si128(_mm_and_si128(beyond, laneConstant(largestOctave)), _mm_andnot_si128(beyond, octaves));
    // limited / 5 as (limited * ceil(2^18 / 5)) >> 18, which is exact for limited below 2^18.
    constexpr int fifthShift = 18;
    constexpr std::uint64_t fifthReciprocal = ((std::uint64_t{1} << fifthShift) + fifths - 1) / fifths;
    const __m128i wholeFifths =
        _mm_srli_epi64(_mm_mul_epu32(limited, laneConstant(fifthReciprocal)), fifthShift);
    const __m128i fifth = _mm_sub_epi32(limited, _mm_mul_epu32(wholeFifths, laneConstant(fifths)));
    const __m128i row = _mm_add_epi32(_mm_and_si128(below, laneConstant(fifths)), fifth);
    const __m128i cell =
        _mm_and_si128(_mm_srli_epi64(bits, fractionBits - cellBits), laneConstant(cellsPerOctave - 1));
    const __m128i entry = _mm_add_epi32(_mm_slli_epi32(row, cellBits), cell);
    const int entry0 = _mm_cvtsi128_si32(entry);
    const int entry1 = _mm_cvtsi128_si32(_mm_srli_si128(entry, 8));
    const int cell0 = entry0 & (cellsPerOctave - 1);
    const int cell1 = entry1 & (cellsPerOctave - 1);

    const __m128i mantissaBits =
        _mm_or_si128(_mm_and_si128(bits, laneConstant(fractionMask)), laneConstant(exponentOfOne));
    // The cell's centre, 1 + (cell + 1/2) / 32, is the mantissa with the bits below the cell's number
    // replaced by a half cell: the value cellCentres holds, without a load.
    constexpr std::uint64_t belowCell = (std::uint64_t{1} << (fractionBits - cellBits)) - 1;
    constexpr std::uint64_t halfCell = std::uint64_t{1} << (fractionBits - cellBits - 1);
    const __m128i centreBits =
        _mm_or_si128(_mm_andnot_si128(laneConstant(belowCell), mantissaBits), laneConstant(halfCell));
    const __m128i scaleExponent = _mm_sub_epi32(laneConstant((std::uint64_t)exponentBias),
                                                _mm_mul_epu32(wholeFifths, laneConstant(wholeFifthOctaves)));
    const int sides = _mm_movemask_pd(_mm_castsi128_pd(_mm_shuffle_epi32(below, _MM_SHUFFLE(2, 2, 0, 0))));

    CellLookup<Double2> lookup;
    lookup.exponent = Double2(_mm_cvtepi32_pd(_mm_shuffle_epi32(exponent, _MM_SHUFFLE(3, 1, 2, 0))));
    lookup.mantissa = Double2(_mm_castsi128_pd(mantissaBits));
    lookup.centre = Double2(_mm_castsi128_pd(centreBits));
    lookup.inverseCentre = loadLanes(&inverseCellCentres[(size_t)cell0], &inverseCellCentres[(size_t)cell1]);
    lookup.cellPower = loadLanes(&octaveCellPowers[(size_t)entry0], &octaveCellPowers[(size_t)entry1]);
    lookup.octaveScale = Double2(_mm_castsi128_pd(_mm_slli_epi64(scaleExponent, fractionBits)));
    lookup.series.pairs = baseCoefficientPairs[(size_t)sides].data();
    return lookup;
}

// Step 2's look-ups for two lanes of w. Whatever bits z held, step 1 leaves w in [0, 1], so the
// truncation fits and the node lies in the tables.
inline NodeLookup<Double2> lookUpNode(Double2 w) noexcept
{
    const __m128i node = _mm_cvttpd_epi32((w * Double2((double)nodesPerUnit) + Double2(0.5)).lanes());
    const int node0 = _mm_cvtsi128_si32(node);
    const int node1 = _mm_cvtsi128_si32(_mm_srli_si128(node, 4));

    NodeLookup<Double2> lookup;
    lookup.node = Double2(_mm_cvtepi32_pd(node)) * Double2(nodeSpacing);
    lookup.inverseBase = loadLanes(&inverseNodeBases[(size_t)node0], &inverseNodeBases[(size_t)node1]);
    lookup.powerHigh = loadLanes(&nodePowers[(size_t)node0].high, &nodePowers[(size_t)node1].high);
    lookup.powerLow = loadLanes(&nodePowers[(size_t)node0].low, &nodePowers[(size_t)node1].low);
    return lookup;
}
#endif

// The arithmetic of both steps, the same operations in the same order for one argument and for each
// of two lanes.

// w = z^p below 1 and z^-p from 1 on, in [0, 1] (step 1 of the method below).
template <typename T> inline T kneeBase(const CellLookup<T>& cell) noexcept
{
    const T y = (cell.mantissa - cell.centre) * cell.inverseCentre;
    const T scaled = cell.cellPower + cell.cellPower * baseSeriesTail(cell.series, y);
    return cell.octaveScale * scaled;
}

// (1 + w)^q (1 + stretch) for w in [0, 1] and a small stretch (step 2 of the method below).
template <typename T> inline T normOfBase(T w, T stretch) noexcept
{
    const NodeLookup<T> node = lookUpNode(w);
    const T y = (w - node.node) * node.inverseBase;
    const T tail = normSeriesTail(normCoefficients, y) + stretch;
    return node.powerHigh + (node.powerLow + node.powerHigh * tail);
}

// The norm for z >= 0. Two lanes of any other bits give some value, which the caller replaces.
template <typename T> inline T normOf(T z) noexcept
{
    const CellLookup<T> cell = lookUpCell(z);
    // log2 z to within 0.09 serves the stretch, which is below 4e-14 even at the largest z.
    const T octaves = cell.exponent + (cell.mantissa - T(1.0));
    const T stretch = T(stretchPerOctave) * select(octaves > T(0.0), octaves, T(0.0));
    return select(z < T(1.0), T(1.0), z) * normOfBase(kneeBase(cell), stretch);
}
} // namespace kneeNormDetail

inline double kneeNorm(double z) noexcept
{
    if (!(z >= 0.0))
        return z < 0.0 ? std::numeric_limits<double>::quiet_NaN() : z;
    return kneeNormDetail::normOf(z);
}

inline Double2 kneeNorm(Double2 z) noexcept
{
#if WDFLIB_DOUBLE2_SSE2
    const Double2 norm = kneeNormDetail::normOf(z);
    const Double2::Mask inDomain = z >= Double2(0.0);
    if (allLanes(inDomain))
        return norm;
    const Double2 outside = select(z < Double2(0.0), Double2(std::numeric_limits<double>::quiet_NaN()), z);
    return select(inDomain, norm, outside);
#else
    return Double2(kneeNorm(z.lane0()), kneeNorm(z.lane1()));
#endif
}

} // namespace wdflib

// How kneeNorm works.
//
// With w = z^p below 1 and z^-p from 1 on, w lies in [0, 1] and the norm is (1 + w)^q, times z^(p q)
// from 1 on. Both powers come from tables of nodes and short binomial series, in two steps
// (kneeNormDetail::kneeBase and kneeNormDetail::normOfBase):
//
// 1. z = 2^e m with m in [1, 2). Then w = 2^(p n) m^(p s) with n = -|e| and s = +1 below 1, -1 from
//    1 on. Writing n = -(5 d + f), f in 0..4, 2^(p n) = 2^(-11 d) 2^(-p f) up to a factor
//    2^(-(5 p - 11) d) = 1 - 6.2e-16 d, left out: d > 0 makes w < 2^-8, where it moves the norm by
//    less than 2e-18. m lies within 1/64 of a cell centre c, so m^(p s) = c^(p s) (1 + y)^(p s) with
//    y = (m - c) / c, |y| < 1/64. A table holds 2^(-p f) c^(p s) rounded; the series to y^10 leaves
//    less than 2e-17.
// 2. w lies within 1/64 of a node k / 32, so (1 + w)^q = (1 + k / 32)^q (1 + y')^q with
//    y' = (w - k / 32) / (1 + k / 32), |y'| <= 1/64; a table holds the nodes' powers to 106 bits and
//    the series to y'^8 leaves less than 7e-19. From 1 on, z^(p q) = z z^(p q - 1) =
//    z (1 + (p q - 1) ln z), as p q - 1 = 4.7e-17 and the next term is below 1e-27.
//
// Why the error stays small: the norm moves by only q w / (1 + w) <= q / 2 times w's relative error,
// so step 1's few roundings (an ulp or so of w) cost at most a quarter ulp. In step 2 the series part
// is below q / 64 = 0.007 of the node's power, so its own rounding is negligible, and what is left is
// the rounding of the final sum and, from 1 on, of the product with z: half an ulp each. The powers,
// in contrast, round 1 + z^p before raising it to q.
