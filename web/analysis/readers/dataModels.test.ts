import { describe, expect, it } from 'vitest';
import { readModels } from './dataModels';

describe('readModels', () => {
  it.each([
    [
      'schema.prisma',
      'model User {\n  id Int @id\n  email String @unique\n  name String?\n  createdAt DateTime\n  posts Post[]\n}',
      [{ name: 'User', fields: ['email', 'name'], line: 1 }],
    ],
    [
      'shop/models.py',
      'class Order(models.Model):\n    total = models.DecimalField()\n    user = models.ForeignKey(User)\n    # note = models.TextField()\n\nclass Helper(object):\n    x = models.IntegerField()\n',
      [{ name: 'Order', fields: ['total'], line: 1 }],
    ],
    [
      'later.py',
      'import x\n  class Inner(Base):\n    a = Column(Integer)\nsubclass B(Base):\nclass Late(Base):\n\n  b = Column(Integer)\n\nclass Next(Base):\n',
      [
        { name: 'Late', fields: ['b'], line: 5 },
        { name: 'Next', fields: [], line: 9 },
      ],
    ],
    [
      'db.py',
      'class Item(Base):\n    __tablename__ = "items"\n    id = Column(Integer)\n    title: Mapped[str] = mapped_column(String)\n    price = sa.Column(Float)\nx = 1\n',
      [{ name: 'Item', fields: ['title', 'price'], line: 1 }],
    ],
    [
      'models.js',
      "const userSchema = new mongoose.Schema({ name: String, email: String });\nmodule.exports = mongoose.model('Order', new Schema({ total: Number }));\nsequelize.define('Tag', { label: DataTypes.STRING });",
      [
        { name: 'User', fields: ['name', 'email'], line: 1 },
        { name: 'Order', fields: ['total'], line: 2 },
        { name: 'Tag', fields: ['label'], line: 3 },
      ],
    ],
    // A declaration that holds only one of the words a model needs is still read.
    [
      'user.js',
      '// the user\nconst userSchema = new Schema({ name: String, email: String });',
      [{ name: 'User', fields: ['name', 'email'], line: 2 }],
    ],
    [
      'tag.js',
      "sequelize.define('Tag', { label: DataTypes.STRING });",
      [{ name: 'Tag', fields: ['label'], line: 1 }],
    ],
    [
      'entity.ts',
      '@Entity()\nexport class Product {\n  @PrimaryGeneratedColumn()\n  id: number;\n  @Column()\n  @Index()\n  title: string;\n  other: string;\n}',
      [{ name: 'Product', fields: ['title'], line: 1 }],
    ],
    // Blocks inside blocks: the outer one holds the inner one's lines too, its first and last
    // lines count up to its braces, and a block that never closes has no fields.
    [
      'nested.prisma',
      [
        'model Shop { email String',
        'model Inner {',
        '    name String',
        '  }',
        '  phone String }',
        'model One { code Int }',
        'model Open {',
        '  title String',
      ].join('\n'),
      [
        { name: 'Shop', fields: ['email', 'name', 'phone'], line: 1 },
        { name: 'Inner', fields: ['name'], line: 2 },
        { name: 'One', fields: ['code'], line: 6 },
        { name: 'Open', fields: [], line: 7 },
      ],
    ],
    // A column is read within its class's braces, even where the same text read past them
    // would make one (a "(" whose ")" stands after the class's "}").
    [
      'across.ts',
      '@Entity() class Tag { @Column( } ) title: string; }\n@Entity() class Note {\n  @Column() body: string;\n}',
      [
        { name: 'Tag', fields: [], line: 1 },
        { name: 'Note', fields: ['body'], line: 2 },
      ],
    ],
    // An object that never closes is no object literal: it has no keys.
    [
      'open.js',
      "sequelize.define('Tag', { label: DataTypes.STRING,\nsequelize.define('Note', { body: 1 });",
      [
        { name: 'Tag', fields: [], line: 1 },
        { name: 'Note', fields: ['body'], line: 2 },
      ],
    ],
  ])('%s', (path, text, expected) => expect(readModels(path, text)).toEqual(expected));
});
