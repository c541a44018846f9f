#version 150 core

// One texel per window pixel, blended by its alpha. With a highlight
// (h_color_a > 0), a transparent texel beside an opaque texel that is not
// pure black takes the highlight colour: a one-texel outline around the
// sprite's coloured pixels, the same rule as the GUI's.

uniform sampler2D tex;
uniform float h_color_r;
uniform float h_color_g;
uniform float h_color_b;
uniform float h_color_a;

in vec2 uv;

out vec4 colour;

bool outlines(ivec2 texel, ivec2 size)
{
    if (any(lessThan(texel, ivec2(0))) || any(greaterThanEqual(texel, size)))
        return false;
    vec4 neighbour = texelFetch(tex, texel, 0);
    return neighbour.a > 0.0 && any(greaterThan(neighbour.rgb, vec3(0.0)));
}

void main()
{
    // Texels are fetched, not filtered, so that each pixel shows exactly one.
    ivec2 size = textureSize(tex, 0);
    ivec2 texel = clamp(ivec2(floor(uv * vec2(size))), ivec2(0), size - ivec2(1));
    vec4 c = texelFetch(tex, texel, 0);
    if (c.a == 0.0 && h_color_a > 0.0)
    {
        for (int j = -1; j <= 1; j++)
            for (int i = -1; i <= 1; i++)
                if (outlines(texel + ivec2(i, j), size))
                    c = vec4(h_color_r, h_color_g, h_color_b, h_color_a);
    }
    colour = c;
}
