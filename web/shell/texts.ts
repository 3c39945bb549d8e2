export const texts = { productName: 'Brindlecote' } as const;
